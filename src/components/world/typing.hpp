#pragma once
// Typing into a text field (the edit and the memo): while a field holds the
// keyboard, the player's keys, the characters they make and an input
// method's composition go to it instead of becoming the game's keys. The
// player queues them into the world as they come; the world hands them to
// the field that has the focus in the next frame's input step.
#include <cstdint>
#include <string>

namespace mivo {

struct TTypedInput {
    enum Kind : uint8_t {
        Key,      // a key went down (or the system repeated it)
        Text,     // characters typed or committed by an input method
        Compose,  // an input method's composition so far ("" ends it)
    };
    Kind kind = Key;
    int32_t key = 0;  // Key: the virtual-key code
    bool shift = false, ctrl = false;
    std::string text;    // Text, Compose: the game's text (CP932)
    int32_t caret = -1;  // Compose: the caret in the composition, in characters (-1: at its end)
};

class TTypingTarget {
  public:
    virtual ~TTypingTarget() = default;
    // Whether the field takes typing now: shown, enabled and holding the
    // keyboard.
    virtual bool TakesTyping() const = 0;
    virtual void Typed(const TTypedInput& input) = 0;
};

}  // namespace mivo
