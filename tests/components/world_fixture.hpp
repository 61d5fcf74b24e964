/*
 * Gives tests a 320 × 240 world driven by a recording host, a motion of fixed length, and helpers
 * that stand in for the player's input and the script's property access. The host reports a frame
 * length of frame_ms and records every cursor shown. WorldTest builds boxes under the current base
 * unless given a parent, writes pointer and button state into the first two bases, and Frame runs
 * input before update as one step. TakeEvents reads and then clears the world's event queue, so
 * each call sees only the events queued since the previous one.
 */
#pragma once
// A small world (320 × 240, own screen) with helpers to make boxes, move the
// pointer, press buttons and run frames the way the player does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "components/world/property_dispatch.hpp"
#include "script/params.hpp"

namespace mivo::testing {

struct TestHost : TWorldHost {
    int32_t frame_ms = 16;
    std::vector<std::string> cursors;
    std::string default_cursor;
    int32_t LastFrame() const override { return frame_ms; }
    void ShowCursor(const std::string& file) override { cursors.push_back(file); }
    std::string DefaultCursor() const override { return default_cursor; }
};

// A motion that ends after a fixed time.
struct TestMotion : TMivoMotion {
    explicit TestMotion(int32_t length) : length_(length) {}
    // Returns true only on the step that reaches the length: with a length of 30 and steps of 16
    // the calls give false (at 16), true (at 32), then false from then on until Restart sets the
    // time back to zero.
    bool Step(int32_t ms) override {
        if (Finished()) return false;
        at_ += ms;
        return Finished();
    }
    bool Finished() const override { return at_ >= length_; }
    void Restart() override { at_ = 0; }
    const std::string& FileName() const override { return name_; }
    int32_t at_ = 0, length_;
    std::string name_ = "test.zmt";
};

class WorldTest : public ::testing::Test {
  protected:
    TestHost host;
    std::unique_ptr<TMivoBaseList> world =
        std::make_unique<TMivoBaseList>(&host, nullptr, 320, 240);

    TMivoBase& Base() { return *world->CurrentBase(); }

    TMivoBox* Box(const std::string& name, int32_t left, int32_t top, int32_t w, int32_t h,
                  TMivoControl* parent = nullptr, int32_t priority = 0) {
        auto* b = world->Create<TMivoBox>();
        b->SetName(name);
        b->SetParent(parent ? parent : world->CurrentBase());
        b->SetBounds(left, top, w, h);
        b->SetPriority(priority);
        return b;
    }

    // One frame's input step, as the main loop runs it.
    void Frame() {
        world->ProcessInput();
        world->Update();
    }
    void MoveTo(int32_t x, int32_t y) {
        for (int i = 0; i < 2; ++i) {
            TMivoBase* b = world->GetBaseByIndex(i);
            // Moved is true only when the position changes, so a second MoveTo to the same point
            // reports no motion on either base.
            b->Moved = b->MouseX != x || b->MouseY != y;
            b->MouseX = x, b->MouseY = y;
        }
    }
    // Both bases see the button held, but only the current base is given the pending press.
    void Press(bool left = true) {
        for (int i = 0; i < 2; ++i)
            (left ? world->GetBaseByIndex(i)->LeftHeld : world->GetBaseByIndex(i)->RightHeld) =
                true;
        (left ? Base().LeftPressPending : Base().RightPressPending) = true;
    }
    // Clears both buttons on both bases, whichever one was pressed.
    void Release() {
        for (int i = 0; i < 2; ++i)
            world->GetBaseByIndex(i)->LeftHeld = world->GetBaseByIndex(i)->RightHeld = false;
    }

    // The queued events as "sender:kind(params)" and empties the queue.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        for (const TTimerData& e : world->EventQueue.Items()) {
            std::string s = e.SenderName() + ":" + std::to_string(e.Kind);
            if (!e.Params.empty()) {
                s += "(";
                for (size_t i = 0; i < e.Params.size(); ++i) s += (i ? "," : "") + e.Params[i];
                s += ")";
            }
            out.push_back(s);
        }
        world->EventQueue.Clear();
        return out;
    }

    std::string Get(const TMivoObject& o, int id) {
        script::TParamStr t;
        GetProp(t, o, id);
        return t.AsStr();
    }
    void SetInt(TMivoObject& o, int id, int32_t v) {
        script::TParamInt p;
        p.SetInt(v);
        SetProp(o, id, p);
    }
    void SetStr(TMivoObject& o, int id, const std::string& v) {
        script::TParamStr p;
        p.SetStr(v);
        SetProp(o, id, p);
    }
};

}  // namespace mivo::testing
