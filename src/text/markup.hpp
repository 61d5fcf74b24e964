#pragma once
// Reading the markup of scenario text: the one scan that cuts a text into
// text runs and tags (escapes, quoted spans, runs of spaces, comment,
// script and style blocks, preformatted parts), and the splitting of a tag
// into its name and attributes. What the tags do is the engine's.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mivo {

struct MarkupToken {
    enum Kind : uint8_t { Text, Tag, Ignored };
    Kind kind = Text;
    std::string text;
};

// Lines as a string list takes them (CR LF, CR or LF end a line; a final
// line end makes no empty line), joined again with CR.
std::string JoinMarkupLines(std::string_view text);

// The tokens of a text whose lines are joined with CR.
std::vector<MarkupToken> TokenizeMarkup(std::string_view text);

struct TTag {
    std::string name;                                             // upper case
    std::vector<std::pair<std::string, std::string>> attributes;  // names upper case

    // The attribute's value, or null when the tag has no such attribute.
    const std::string* Find(std::string_view attribute) const;
    bool Has(std::string_view attribute) const { return Find(attribute) != nullptr; }
};

// A tag token split into its words; false when the token is no tag (too
// short, not in angle brackets, or a comment, script or style block).
bool ParseTag(std::string_view token, TTag& out);

}  // namespace mivo
