/*
 * Splits text into lines at CR, LF or CR LF, and joins lines back with CR LF. A final break adds
 * no empty line, so "a\r\nb\r\n" gives {"a","b"}, which joins back to "a\r\nb".
 */
#include "core/text_lines.hpp"

namespace mivo {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is a single break; skipping the LF keeps it from ending an extra empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(std::move(line));
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) out.push_back(std::move(line));
    return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

}  // namespace mivo
