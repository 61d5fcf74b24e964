#pragma once
// What a component world needs from the running player: the frame time, the
// mouse cursor of the window, the game-wide default cursor, the sound
// switch and the media managers, the screen's bit count, the fonts, the
// message histories and read marks, the text blocks of scenario pages, and
// tracing. A world without a
// host (tools, tests, a cinema's own world) gets the quiet defaults.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "graphics/rect.hpp"

namespace mivo {

namespace script {
class TMivoParser;
}
class TVuskCollection;
struct WipeContext;
class TMediaSystem;
class TFontPixelManager;
class TMivoHistoryFormatManager;
class TMivoReadList;
class IHttpClient;

// The text commands of a scenario page as the message history sees them:
// for each command index the compiled text block of a text command, or null
// for any other command.
class TPageTexts {
  public:
    virtual ~TPageTexts() = default;
    virtual int32_t CommandCount() const = 0;
    virtual const std::string* TextBlock(int32_t line) const = 0;
};

class TWorldHost {
  public:
    virtual ~TWorldHost() = default;

    // Milliseconds of the last frame (key repeat, animations).
    virtual int32_t LastFrame() const { return 16; }
    // The game clock.
    virtual int32_t GameClock() const { return 0; }

    // Shows the cursor of a game file while the pointer is over a component;
    // an empty name shows the standard arrow. Called only when the cursor
    // changes.
    virtual void ShowCursor(const std::string& file) { (void)file; }
    // The game-wide default cursor file ("@Cursor"); empty for the arrow.
    virtual std::string DefaultCursor() const { return {}; }

    // Sound and music go on or off.
    virtual void SoundOnChanged(bool on) { (void)on; }
    // The media managers sounds and movies play through; null without sound.
    virtual TMediaSystem* Media() { return nullptr; }
    // What HTTP requests fetch with; null: every request fails at once.
    virtual IHttpClient* HttpClient() { return nullptr; }
    // Work done in threads (HTTP transfers) is taken up at a fixed frame,
    // waited for when it has not ended by then, so that headless runs repeat
    // exactly; a player with a window takes it up when it ends.
    virtual bool ExactRuns() const { return true; }
    // The player is closing: no more end events are raised.
    virtual bool ShuttingDown() const { return false; }

    // The bit count of the pictures of the world (the screen's).
    virtual int SurfaceBitCount() const { return 32; }

    // What transitions need (mask pictures, the screen's middle, tracing);
    // null for the defaults (no mask pictures).
    virtual const WipeContext* Wipes() { return nullptr; }

    // The image cache the picture components take their pictures from; null
    // for a world that shows no pictures.
    virtual TVuskCollection* Images() { return nullptr; }
    // Runs a compiled expression kept by a component (the last-frame wait of
    // an animation); its integer value, or nothing when it yields none.
    virtual std::optional<int32_t> Evaluate(script::TMivoParser& expression) {
        (void)expression;
        return std::nullopt;
    }

    // ---- text
    // The fonts text is measured and drawn with; null: text draws nothing.
    virtual TFontPixelManager* FontManager() { return nullptr; }
    // Runs an expression a text shows ("VAR"); its value as text, or
    // nothing when it yields none.
    virtual std::optional<std::string> EvaluateText(script::TMivoParser& expression) {
        (void)expression;
        return std::nullopt;
    }
    // The wait of a character of markup set by a script ("@TextDelay").
    virtual int32_t DefaultTextWait() const { return 50; }
    // The game's message histories and the player's read marks; null: what
    // message boxes show is not remembered.
    virtual TMivoHistoryFormatManager* Histories() { return nullptr; }
    virtual TMivoReadList* ReadMarks() { return nullptr; }
    // Whether the game has that file (a page, a picture), and the text
    // blocks of a page (null when it has none or it cannot be read).
    virtual bool GameFileExists(const std::string& name) {
        (void)name;
        return false;
    }
    virtual std::shared_ptr<const TPageTexts> PageTexts(const std::string& name) {
        (void)name;
        return nullptr;
    }
    // The bytes of a game file (a film), or nothing when the game has no such
    // file or it cannot be read.
    virtual std::optional<std::string> ReadGameFile(const std::string& name) {
        (void)name;
        return std::nullopt;
    }

    // ---- text fields (edits and memos)
    // A field takes the keyboard: typing arrives as text and compositions,
    // and an input method places its candidates by the caret's box (base
    // coordinates). Called again when the caret moves; then it lets go.
    virtual void TextInputStarted(const TRect& caret) { (void)caret; }
    virtual void TextInputStopped() {}
    // The clipboard, as the game's text (CP932): the system's where there is
    // one, this world's own otherwise.
    virtual std::string ClipboardText() { return clipboard_; }
    virtual void SetClipboardText(const std::string& sjis) { clipboard_ = sjis; }

    // A menu item was chosen ("@SelStr", "@SelIndex"); a menu cancelled by
    // a right click gives "" and -1.
    virtual void SelectionMade(const std::string& text, int32_t index) {
        (void)text, (void)index;
    }

    // The game's random numbers (particles, the fire's noise): the next 32
    // bits of its generator. The player's host draws them from the game's
    // own generator, which headless runs seed the same way every time.
    virtual uint32_t NextRandom() { return random_ = random_ * 134775813u + 1u; }

    virtual bool Tracing() const { return false; }
    virtual void Trace(const std::string& line) { (void)line; }
    // A game file the player cannot use (a damaged film): said once, where
    // the user sees it, not only in the trace.
    virtual void Warn(const std::string& line) { Trace(line); }

  private:
    uint32_t random_ = 1;
    std::string clipboard_;
};

// A uniform integer 0 .. bound - 1 (0 when bound is not above 0).
inline int32_t RandomBelow(TWorldHost& host, int32_t bound) {
    const uint32_t r = host.NextRandom();
    return bound <= 0 ? 0
                      : static_cast<int32_t>((uint64_t{r} * static_cast<uint32_t>(bound)) >> 32);
}
// A uniform float in [0, 1).
inline long double RandomUnit(TWorldHost& host) {
    return host.NextRandom() / 4294967296.0L;
}

}  // namespace mivo
