/*
 * Parses a --break PAGE:LINE argument, tests commands against it and formats the stop report. The
 * report gives the location, then the call stack built from the TCallMan frames, then the game
 * variables. Page names are CP932 inside and UTF-8 in the text a user writes or reads.
 */
#include "shell/break_point.hpp"

#include <cstdlib>
#include <stdexcept>

#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "scenario/call_man.hpp"
#include "scenario/command.hpp"
#include "scenario/page.hpp"
#include "script/var_listing.hpp"

namespace mivo {

BreakPoint ParseBreakPoint(const std::string& text) {
    const size_t colon = text.rfind(':');
    const std::string line = colon == std::string::npos ? "" : text.substr(colon + 1);
    char* end = nullptr;
    const long n = std::strtol(line.c_str(), &end, 10);
    if (colon == 0 || line.empty() || *end || n < 1 || n > INT32_MAX)
        throw std::invalid_argument("--break needs PAGE:LINE, such as start.zsb:12, not " + text);
    return {Utf8ToSjis(text.substr(0, colon)), static_cast<int32_t>(n)};
}

// Bounds come first, so page.At is only reached with a valid index.
bool StopsHere(const BreakPoint& at, const TPage& page, int32_t index) {
    return index >= 0 && index < page.CommandCount() && page.At(index).LineNo == at.line &&
           sjis::SameText(page.name, at.page);
}

namespace {

// "page.zsb:12 Wait" for a command of a page, "page.zsb, command 13" when
// the page is not at hand.
std::string Place(const TPage* page, const std::string& name, int32_t index) {
    // The fallback counts from one: index 12 prints "command 13".
    if (!page || index < 0 || index >= page->CommandCount())
        return SjisToUtf8(name) + ", command " + std::to_string(index + 1);
    const TCommand& c = page->At(index);
    return SjisToUtf8(name) + ":" + std::to_string(c.LineNo) + " " + c.Spec().name;
}

}  // namespace

std::string BreakReport(const TCallMan& man, const TPage& page, int32_t index,
                        const script::TParamCollection& vars) {
    // The current command appears both in the heading and as the first stack line; the saved
    // frames follow from the stack's top, at Count()-1, down to 0.
    std::string out = "stopped before " + Place(&page, page.name, index) + "\ncall stack:\n";
    out += "  " + Place(&page, page.name, index) + "\n";
    // Each frame below keeps where its page goes on once the frame above
    // returns.
    for (int i = man.stack.Count() - 1; i >= 0; --i) {
        const TStack& f = man.stack.At(i);
        // A page that CachedPage cannot supply falls back to the command-number form.
        out += "  returns to " + Place(man.CachedPage(f.page_name), f.page_name, f.pc) + "\n";
    }
    out += "variables:\n";
    for (const std::string& line : script::GameVariableLines(vars))
        out += "  " + SjisToUtf8(line) + "\n";
    return out;
}

}  // namespace mivo
