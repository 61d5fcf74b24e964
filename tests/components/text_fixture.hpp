#pragma once
// A world whose host keeps message histories and read marks, and answers
// scenario pages made of text commands written as markup (other commands
// are empty strings), for the message box and history tests.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/text/histories.hpp"
#include "components/text/mes.hpp"
#include "components/text/read_list.hpp"
#include "core/text_encoding.hpp"
#include "script/mivo_parser.hpp"
#include "script/script_env.hpp"
#include "text/markup_writer.hpp"
#include "text/rows_text.hpp"
#include "text/text_block.hpp"
#include "world_fixture.hpp"

namespace mivo::testing {

struct TablePageTexts : TPageTexts {
    std::vector<std::string> blocks;  // empty: not a text command
    int32_t CommandCount() const override { return static_cast<int32_t>(blocks.size()); }
    const std::string* TextBlock(int32_t line) const override {
        const std::string& b = blocks[size_t(line)];
        return b.empty() ? nullptr : &b;
    }
};

struct TextHost : TestHost {
    TMivoHistoryFormatManager histories;
    TMivoReadList marks;
    std::map<std::string, std::shared_ptr<TablePageTexts>> pages;
    script::testing::ScriptEnv env;  // where variables shown in text live

    // A page whose commands are texts in markup, UTF-8 ("" for other commands).
    void Page(const std::string& name, const std::vector<std::string>& markups) {
        auto p = std::make_shared<TablePageTexts>();
        for (const std::string& m : markups)
            p->blocks.push_back(m.empty() ? std::string()
                                          : CompileMarkup(Utf8ToSjis(m), kTextBlockVersion));
        pages[name] = p;
    }
    TMivoHistoryFormatManager* Histories() override { return &histories; }
    TMivoReadList* ReadMarks() override { return &marks; }
    bool GameFileExists(const std::string& name) override { return pages.count(name) != 0; }
    std::shared_ptr<const TPageTexts> PageTexts(const std::string& name) override {
        auto it = pages.find(name);
        return it == pages.end() ? nullptr : it->second;
    }
    std::optional<std::string> EvaluateText(script::TMivoParser& e) override {
        e.Execute(env.funcs);
        if (!e.Result()) return std::nullopt;
        return e.Result()->AsStr();
    }
};

class TextTest : public WorldTest {
  protected:
    TextTest() { world = std::make_unique<TMivoBaseList>(&text, nullptr, 320, 240); }
    ~TextTest() override { world.reset(); }

    // A box of 10 × 10 cells (no fonts: every character a square of 10).
    TMivoMes* Mes(const std::string& name, int32_t left, int32_t top, int32_t w, int32_t h) {
        auto* m = world->Create<TMivoMes>();
        m->SetName(name);
        m->SetParent(world->CurrentBase());
        m->SetBounds(left, top, w, h);
        m->SetFontHeight(10);
        m->SetDelay(0);
        return m;
    }
    // What a text command does to a box.
    void TextIns(TMivoMes& box, const std::string& page, int32_t line, bool mark) {
        box.HistoryMode = mark ? 1 : 0;
        box.HistoryKey = mark ? page : std::string();
        box.HistoryLine = mark ? line : 0;
        box.MessageData.ClearEntries();
        box.MessageData.ClearChunks();
        box.MessageData.AddChunk(page, line, std::string(), 0, -1, 0);
        box.AppendMode = 0;
        box.Rebuild(false, false);
        if (box.GetCount() > 0) box.SetIndex(0);
    }
    // Frames until the box's page has finished (at most n).
    void RunOut(TMivoMes& box, int n = 400) {
        for (int i = 0; i < n && box.CurrentPage() && !box.CurrentPage()->Finished(); ++i) Frame();
    }

    TextHost text;
};

}  // namespace mivo::testing
