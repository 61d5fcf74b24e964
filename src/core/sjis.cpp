/*
 * Implements case folding and comparison over Shift-JIS text, and EUC-JP to Shift-JIS conversion.
 * Every walk steps by CharLen, so trail bytes are never folded. The conversion builds each
 * two-byte character through JisToSjis and AppendCode.
 */
#include "core/sjis.hpp"

namespace mivo::sjis {

namespace {
// Fold is applied only to single-byte characters; two-byte characters are copied whole.
template <char (*Fold)(char)>
std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        size_t n = CharLen(out, i);
        if (n == 1) out[i] = Fold(out[i]);
        i += n;
    }
    return out;
}

// Walks both strings character by character, folding only single-byte ones.
int CompareFolded(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t na = CharLen(a, i), nb = CharLen(b, j);
        for (size_t k = 0; k < na || k < nb; ++k) {
            // When one character is shorter, its missing bytes count as -1, so it sorts before a
            // longer character that begins with the same byte.
            int ca = k < na ? static_cast<uint8_t>(na == 1 ? AsciiLower(a[i]) : a[i + k]) : -1;
            int cb = k < nb ? static_cast<uint8_t>(nb == 1 ? AsciiLower(b[j]) : b[j + k]) : -1;
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        i += na;
        j += nb;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}
}  // namespace

std::string LowerCase(std::string_view s) { return FoldCase<AsciiLower>(s); }
std::string UpperCase(std::string_view s) { return FoldCase<AsciiUpper>(s); }
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The size test can come first because folding never changes a string's length.
    return a == b || CompareFolded(a, b) == 0;
}
int CompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b); }

uint16_t JisToSjis(uint8_t j1, uint8_t j2) {
    // For example, JIS 0x30 0x21 gives s1 = 0x18 + 0x70 = 0x88. Because j1 is even, s2 = 0x21 +
    // 0x7E = 0x9F, so the result is 0x889F.
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

std::string EucJpToSjis(std::string_view euc) {
    std::string out;
    out.reserve(euc.size());
    for (size_t i = 0; i < euc.size(); ++i) {
        const auto b = static_cast<uint8_t>(euc[i]);
        if (b == 0) {
            out.push_back(' ');
        } else if (b <= 0x80 || b == 0xFF) {
            out.push_back(static_cast<char>(b));
        } else if (i + 1 >= euc.size()) {
            break;
        } else if (b == 0x8E) {
            out.push_back(euc[++i]);
        } else {
            const auto t = static_cast<uint8_t>(euc[++i]);
            // Clearing the high bit of both bytes turns the EUC pair into the JIS pair before
            // mapping.
            AppendCode(out, JisToSjis(b & 0x7F, t & 0x7F));
        }
    }
    return out;
}

}  // namespace mivo::sjis
