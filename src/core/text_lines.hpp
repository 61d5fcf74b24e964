#pragma once
// A text as a list of lines, the way string lists of the authoring tool
// read and write it: CR LF, CR or LF end a line, a final line break adds no
// empty line, and lines are joined with CR LF. A line break never occurs
// inside a Shift-JIS character (trail bytes start at 0x40).
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

std::vector<std::string> SplitLines(std::string_view text);
// The lines joined with CR LF, without a final CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace mivo
