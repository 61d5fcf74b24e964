#pragma once
// Stopping a run at a page and line (--break PAGE:LINE), for scripted
// debugging and bug reports: where it stopped, the call stack and the
// variables, as text.
#include <cstdint>
#include <string>

namespace mivo {

class TCallMan;
class TPage;

namespace script {
class TParamCollection;
}

struct BreakPoint {
    std::string page;  // CP932, compared without regard to case
    int32_t line = 0;  // the command's line number in its page
};

// "start.zsb:12" (the page's name in UTF-8, as the game names it); raises
// std::invalid_argument for anything else.
BreakPoint ParseBreakPoint(const std::string& text);

// Whether command `index` of `page` is the one the break point names.
bool StopsHere(const BreakPoint& at, const TPage& page, int32_t index);

// What --break prints (UTF-8): the command the run stopped before, the call
// stack innermost first, and every game variable as NAME<TAB>VALUE.
std::string BreakReport(const TCallMan& man, const TPage& page, int32_t index,
                        const script::TParamCollection& vars);

}  // namespace mivo
