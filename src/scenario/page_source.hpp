#pragma once
// The readable form of a scenario page: one line per command, indented two
// spaces per nesting level, with its fields as name=value pairs and its
// expressions as source text. Dumping a page and building the text again
// gives the same bytes.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/page.hpp"

namespace mivo {

class GamePages;

// The page as source. With the game's other pages, jumps into them are
// written by label or anchor, and this page gets the anchor lines their
// jumps need; a jump into a page not known is written as a number, with a
// line in notes (when given) saying so.
std::string DumpPageSource(const TPage& page, const GamePages* game = nullptr,
                           std::vector<std::string>* notes = nullptr);

// Where a label or an anchor of another page is, found while a page is
// built: the command index, or why there is none (no such page, no such name).
struct TargetLookup {
    std::optional<int> index;
    std::string missing;
};
using TargetResolver =
    std::function<TargetLookup(const std::string& page, const std::string& name, bool anchor)>;

// Builds a page (named page_name) from its source text. Raises FormatError
// naming the source file and line for malformed text, and the compiler's
// message for an expression that does not compile.
void BuildPageFromSource(std::string_view text, const std::string& source,
                         const std::string& page_name, TPage& out,
                         const TargetResolver& resolve = nullptr);

// The labels (in order; the first of a name counts) and anchors of a page's
// source with the command indexes they stand for, to resolve jumps between
// pages before any of them is built.
struct SourceTargets {
    std::vector<std::pair<std::string, int>> labels;
    std::map<std::string, int> anchors;
    std::vector<int> lines;  // the source line of each command
};
SourceTargets ScanSourceTargets(std::string_view text, const std::string& source);

}  // namespace mivo
