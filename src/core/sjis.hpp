#pragma once
// The smallest Shift-JIS facts every layer needs: which bytes open a
// double-byte character, and ASCII-only case folding that never touches a
// trail byte (0x5C, 0x5B-0x5D, 0x7C and the letters occur as trail bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mivo::sjis {

inline bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsLead(char c) { return IsLead(static_cast<uint8_t>(c)); }

// Length in bytes of the character starting at s[i] (1 or 2; 1 for a lead
// byte at the very end).
inline size_t CharLen(std::string_view s, size_t i) {
    return (IsLead(s[i]) && i + 1 < s.size()) ? 2 : 1;
}

// The 16-bit code of the character at s[i]: the byte, or lead byte × 256 +
// trail byte.
inline uint16_t CodeAt(std::string_view s, size_t i) {
    return CharLen(s, i) == 2 ? static_cast<uint16_t>(static_cast<uint8_t>(s[i]) << 8 | static_cast<uint8_t>(s[i + 1]))
                              : static_cast<uint8_t>(s[i]);
}
// Appends the bytes of a 16-bit character code.
inline void AppendCode(std::string& s, uint16_t code) {
    if (code > 0xFF) s.push_back(static_cast<char>(code >> 8));
    s.push_back(static_cast<char>(code & 0xFF));
}

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
// Equal without regard to the case of single-byte letters.
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp on the case-folded strings.
int CompareText(std::string_view a, std::string_view b);

// EUC-JP bytes as Shift-JIS (what web pages of the games' days were written
// in): a byte 0 becomes a blank; 0x01 … 0x80 and 0xFF are kept; 0x8E and the
// byte after it give that byte alone (half-width katakana); any other byte
// 0x81 … 0xFE takes the next with it, and the pair with the high bits
// cleared goes from JIS X 0208 to Shift-JIS by the arithmetic mapping. A lead
// byte without its partner at the very end is dropped.
std::string EucJpToSjis(std::string_view euc);
// The two Shift-JIS bytes of a JIS X 0208 pair (each 0x21 … 0x7E).
uint16_t JisToSjis(uint8_t j1, uint8_t j2);

}  // namespace mivo::sjis
