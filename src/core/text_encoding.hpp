#pragma once
// Conversion between the game's CP932 byte strings and UTF-8, used only where
// text crosses to the system: file names, the window, dialogs, the terminal.
#include <string>
#include <string_view>

namespace mivo {

// Bytes that do not convert become '?' (CP932 -> UTF-8) or '?' (UTF-8 -> CP932).
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
// UTF-8 to CP932 for text that must arrive whole (sources a game is built
// from): a character CP932 cannot spell, or bytes that are no UTF-8, raise
// a FormatError starting with where and naming the character.
std::string Utf8ToSjisExact(std::string_view utf8, const std::string& where);
// UTF-8 to CP932 for what a player types: each character CP932 holds (and
// gives back as itself) is kept, every other one is left out, never made a
// '?'. The count of characters left out goes to `refused` when given.
std::string Utf8ToSjisTyped(std::string_view utf8, size_t* refused = nullptr);
// True when the text converts both ways without loss.
bool IsValidSjis(std::string_view sjis);

}  // namespace mivo
