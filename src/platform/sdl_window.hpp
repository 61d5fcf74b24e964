#pragma once
// The game window on SDL: a streaming texture that receives the changed
// rectangles of each frame, scaled to the window with its aspect kept, the
// toolbar and the message boxes drawn on top with Dear ImGui.
#include <memory>
#include <string>

#include "core/dialogs.hpp"
#include "core/window.hpp"

namespace mivo {

struct WindowOptions {
    std::string title;         // UTF-8
    int32_t game_width = 800;
    int32_t game_height = 600;
    bool toolbar = true;       // the "終了" / "画面切替" strip above the picture
    int scale = 1;             // initial window size as a multiple of the game
    bool integer_scale = false;
    bool full_screen = false;
    std::string renderer = "auto";  // auto, software, accelerated
};

class SdlWindow : public IWindow, public IDialogs {
public:
    // Raises an Error when no window can be opened (no display, for example).
    static std::unique_ptr<SdlWindow> Create(const WindowOptions& options);
    ~SdlWindow() override;

    bool Poll(WindowEvent& e) override;
    void Wait(int ms) override;
    uint64_t Ticks() const override;
    void Present(const uint8_t* pixels, int pitch, int width, int height,
                 const std::vector<WindowRect>& dirty) override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override;
    std::vector<DisplayMode> DisplayModes() const override;
    void SetTitle(const std::string& utf8) override;
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) override;
    void MoveCursor(int32_t x, int32_t y) override;
    void SetCursor(const GameCursor* cursor) override;
    void StartTextInput(const WindowRect& caret) override;
    void StopTextInput() override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& utf8) override;

    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                   MsgResult headless_answer) override;

    // Which renderer SDL runs ("software", "opengl", ...).
    std::string RendererName() const;

    // Sets the size of the window's inside, in window points, as the user
    // dragging its border would.
    void SetClientSize(int width, int height);

    // What the system can do to the window's picture: change its size, show
    // a part that was covered, lose the renderer's targets or its whole
    // device (and every texture with it). Poll hands SDL's events on here;
    // after each the whole picture is shown again.
    enum class SystemChange { Resized, Exposed, TargetsReset, DeviceReset };
    void OnSystemChange(SystemChange change);

    struct Impl;

private:
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Message boxes of their own, for what is said before the game's window is
// open (a game that cannot start): printed on stderr as a headless player
// prints them, and shown in a system message box where there is a display,
// so that a player started from a desktop sees why nothing opens.
class SystemDialogs : public IDialogs {
  public:
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons,
                   MsgIcon icon, MsgResult headless_answer) override;
};

// Only the system message box (nothing on stderr); the headless answer when
// none can be shown.
MsgResult ShowSystemMessageBox(const std::string& text, const std::string& caption,
                               MsgButtons buttons, MsgIcon icon, MsgResult headless_answer);

}  // namespace mivo
