// Tables loaded from tab-separated text: a header line that declares the
// fields ("name type length" per cell), then one record per line.
#include <algorithm>

#include "core/sjis.hpp"
#include "script/conversions.hpp"
#include "script/dbs.hpp"
#include "script/dbs_value.hpp"
#include "script/jstrings.hpp"

namespace mivo::script {

namespace {

constexpr int32_t kDefaultStrLength = 80;

// The cells of a line: split at TAB characters (never at a second byte),
// empty cells kept, none after a final TAB.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); i += sjis::CharLen(line, i)) {
        if (line[i] != '\t') continue;
        cells.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    if (start < line.size()) cells.push_back(line.substr(start));
    return cells;
}

// \" gives ", \\ gives \, \n gives CR LF; any other backslash stays.
std::string Unescape(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        size_t n = sjis::CharLen(line, i);
        if (n == 1 && line[i] == '\\' && i + 1 < line.size()) {
            char next = line[i + 1];
            if (next == '"' || next == '\\') {
                out += next;
                i += 2;
                continue;
            }
            if (next == 'n') {
                out += "\r\n";
                i += 2;
                continue;
            }
        }
        out.append(line, i, n);
        i += n;
    }
    return out;
}

// Splits at the first half-width space: the text before it and the rest.
std::pair<std::string, std::string> AtFirstSpace(const std::string& s) {
    size_t at = s.find(' ');
    if (at == std::string::npos) return {s, {}};
    return {s.substr(0, at), s.substr(at + 1)};
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

uint8_t KindOfWord(const std::string& word) {
    if (sjis::SameText(word, "int")) return kDBInt;
    if (sjis::SameText(word, "float")) return kDBFloat;
    if (sjis::SameText(word, "bool")) return kDBBool;
    return kDBStr;
}

}  // namespace

bool TDBTable::LoadTsv(const std::vector<std::string>& lines) {
    Clear();
    if (lines.empty()) return false;
    for (const std::string& cell : Cells(lines[0])) {
        auto [name_part, rest_part] = AtFirstSpace(cell);
        std::string name = Trimmed(name_part);
        if (name.empty()) {
            Clear();
            return false;
        }
        auto [word, length_text] = AtFirstSpace(Trimmed(rest_part));
        int32_t length = TryStrToInt(Trimmed(length_text)).value_or(kDefaultStrLength);
        // A length that makes no sense gives a field that holds nothing, one
        // too large for memory the largest field allowed.
        length = std::clamp(length, 0, kDBMaxStrLength);
        AddField(name, KindOfWord(Trimmed(word)), length);  // a repeated name is not added
    }
    for (size_t l = 1; l < lines.size(); ++l) {
        if (lines[l].empty()) continue;
        std::vector<std::string> cells = Cells(Unescape(lines[l]));
        if (!Insert()) break;
        int n = std::min(static_cast<int>(cells.size()), Fields.Count());
        for (int f = 0; f < n; ++f)
            WriteValue(current_, f, DBValue::Str(std::move(cells[static_cast<size_t>(f)])));
    }
    return true;
}

}  // namespace mivo::script
