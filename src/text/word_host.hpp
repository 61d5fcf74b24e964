#pragma once
// What the text engine needs from the running game: the fonts it measures
// and draws with, the values of the variables a text shows, the pictures a
// text shows, and the wait of a character that markup gives no wait. An
// engine without a host (tools, most tests) measures every character as a
// square of its size, shows variables and pictures as nothing and draws no
// characters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mivo {

class TCustomDIBX;
class TFontPixelManager;
namespace script {
class TMivoParser;
}

// The wait of a character, in milliseconds at text speed 256, when no WAIT
// tag says otherwise and the player gives none ("@TextDelay" starts so).
inline constexpr int32_t kDefaultCharWait = 50;

// A picture shown inside text: its frames, each with an optional 8-bit mask
// and the time it is shown.
class TWordPicture {
  public:
    virtual ~TWordPicture() = default;
    virtual int FrameCount() const = 0;
    virtual TCustomDIBX* Frame(int i) = 0;
    virtual TCustomDIBX* Mask(int i) = 0;    // null without a mask
    virtual int32_t Delay(int i) const = 0;  // milliseconds, at least 1
};

class TWordHost {
  public:
    virtual ~TWordHost() = default;
    // Null: characters are measured as squares and not drawn.
    virtual TFontPixelManager* Fonts() { return nullptr; }
    // The value of a variable shown in text as a game string; nothing when
    // the expression yields no value.
    virtual std::optional<std::string> Evaluate(script::TMivoParser& expression) {
        (void)expression;
        return std::nullopt;
    }
    // The picture of a game file; null when the game has no such file.
    virtual std::unique_ptr<TWordPicture> LoadPicture(const std::string& name) {
        (void)name;
        return nullptr;
    }
    // The wait of characters that markup gives no wait ("@TextDelay").
    virtual int32_t DefaultWait() const { return kDefaultCharWait; }
};

}  // namespace mivo
