#pragma once
// What the interpreter needs from the running game: pages and files, the
// clock, the terminate flag, tracing, and the world for the commands that
// reach beyond the script.
#include <cstdint>
#include <string>
#include <string_view>

namespace mivo {

class TCommand;
class TPage;
class TMivoBaseList;

class TEngineHost {
  public:
    virtual ~TEngineHost() = default;

    virtual bool PageExists(std::string_view name) = 0;
    // The page file's bytes; raises the archive's missing-file error.
    virtual std::string ReadPage(std::string_view name) = 0;

    virtual bool Terminated() const = 0;
    // The Terminate command: set the flag and close the window.
    virtual void Terminate() = 0;

    virtual int32_t GameClock() const = 0;
    virtual int32_t LastFrame() const = 0;

    virtual bool Tracing() const { return false; }
    virtual void Trace(const std::string& line) { (void)line; }

    // The component world the commands act on; null without one.
    virtual TMivoBaseList* World() { return nullptr; }
    // Whether a component of that full name still exists.
    virtual bool ComponentExists(std::string_view name) {
        (void)name;
        return false;
    }
    // Reset: the component world, the database and the message histories.
    virtual void ResetWorld() {}
    // A warning box ("警告") with a UTF-8 text; headless players print it.
    virtual void Warn(const std::string& text) { (void)text; }
    // GameSave and GameLoad record requests that the frame step carries out.
    virtual void RequestSave(int32_t slot, std::string resume_page, int32_t resume_index,
                             std::string title) {
        (void)slot, (void)resume_page, (void)resume_index, (void)title;
    }
    virtual void RequestLoad(int32_t slot) { (void)slot; }
    // A command whose subsystem the player does not have yet.
    virtual void Unsupported(const TCommand& cmd) { (void)cmd; }
    // Something the game uses that this player lacks (a kind of component,
    // a command, a function), named for the user: told once a run.
    virtual void Lacking(const std::string& what) { (void)what; }
    // Asked before each command starts: true stops the run there (the host
    // terminates it), the command not run.
    virtual bool StopsAt(const TPage& page, int32_t index) {
        (void)page, (void)index;
        return false;
    }
};

// A host without a running game: no pages (reading one raises an Error), a
// clock at 0. For the tools and checks that only read saved records.
class TNoGameHost : public TEngineHost {
  public:
    bool PageExists(std::string_view) override { return false; }
    std::string ReadPage(std::string_view name) override;
    bool Terminated() const override { return false; }
    void Terminate() override {}
    int32_t GameClock() const override { return 0; }
    int32_t LastFrame() const override { return 0; }
};

}  // namespace mivo
