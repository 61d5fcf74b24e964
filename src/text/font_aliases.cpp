/*
 * Maps font face names to lists of faces to use instead. Names are compared with sjis::SameText,
 * and the first matching entry is used. Defaults maps the four standard faces to IPA faces.
 * ApplySettings reads key/value pairs: the key is trimmed and turned from UTF-8 into Shift-JIS
 * when it reads as UTF-8, the value is split at commas, and each pair goes through Set.
 */
#include "text/font_aliases.hpp"

#include <algorithm>
#include <cstdint>

#include "core/sjis.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

// Strictly well-formed UTF-8 with at least one non-ASCII character. Shift-JIS
// text almost never is: its lead bytes 0x81-0x9F cannot open a UTF-8
// sequence, and its trail bytes rarely follow the others' rules.
bool IsUtf8Text(std::string_view s) {
    bool wide = false;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        // n is the number of continuation bytes; 99 marks a byte that cannot start a sequence
        // (0x80 to 0xC1, or above 0xF4).
        const size_t n = b < 0x80                  ? 0
                         : (b >= 0xC2 && b <= 0xDF) ? 1
                         : (b >= 0xE0 && b <= 0xEF) ? 2
                         : (b >= 0xF0 && b <= 0xF4) ? 3
                                                    : 99;
        // A sequence that would run past the end makes the whole text not UTF-8.
        if (n == 99 || i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        wide |= n > 0;
        i += n + 1;
    }
    // Pure ASCII returns false, so such a name is left as it is.
    return wide;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

FontAliasTable FontAliasTable::Defaults() {
    FontAliasTable t;
    t.Set(std::string(kGothicFace), {"IPAGothic"});
    t.Set(std::string(kMinchoFace), {"IPAMincho"});
    t.Set(std::string(kPGothicFace), {"IPAPGothic"});
    t.Set(std::string(kPMinchoFace), {"IPAPMincho"});
    return t;
}

const FontAlias* FontAliasTable::Find(std::string_view face) const {
    for (const FontAlias& a : entries_)
        if (sjis::SameText(a.face, face)) return &a;
    return nullptr;
}

void FontAliasTable::Set(std::string face, std::vector<std::string> targets) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const FontAlias& a) { return sjis::SameText(a.face, face); });
    // An empty target list removes the alias. Setting an existing face replaces its targets in
    // place, keeping the entry's position.
    if (targets.empty()) {
        if (it != entries_.end()) entries_.erase(it);
    } else if (it != entries_.end()) {
        it->targets = std::move(targets);
    } else {
        entries_.push_back(FontAlias{std::move(face), std::move(targets)});
    }
}

void FontAliasTable::ApplySettings(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [key, value] : entries) {
        std::string face = Trimmed(key);
        if (face.empty()) continue;
        if (IsUtf8Text(face)) face = Utf8ToSjis(face);
        std::vector<std::string> targets;
        size_t start = 0;
        // The <= reads the piece after the last comma as well: "A, B,,C" gives A, B, C, and an
        // empty value gives no targets, which removes the alias.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::string t = Trimmed(std::string_view(value).substr(start, comma - start));
            if (!t.empty()) targets.push_back(std::move(t));
            start = comma + 1;
        }
        // A later entry for the same face replaces an earlier one.
        Set(std::move(face), std::move(targets));
    }
}

}  // namespace mivo
