/*
 * Cuts scenario text into text, tag and ignored tokens in one left-to-right scan, and splits a
 * finished tag token into a name and attributes. At each position Scanner picks a comment, script
 * or style block, a tag, or one text character. Text gathers in text_ and is flushed as its own
 * token whenever a tag, a block or a literal bracket starts. The pre_, textarea_ and script_
 * flags, set by tags already seen, change how CR, tabs and spaces are read. JoinMarkupLines
 * produces the CR-joined input that TokenizeMarkup expects.
 */
#include "text/markup.hpp"

#include "core/sjis.hpp"

namespace mivo {

namespace {

constexpr char kCR = '\r';

// Whether s continues at i with word, letters compared without case.
bool At(std::string_view s, size_t i, std::string_view word) {
    // Only the text side is folded to upper case, so word must already be upper case.
    if (s.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (sjis::AsciiUpper(s[i + k]) != word[k]) return false;
    return true;
}

bool StartsBlock(std::string_view s, size_t i) {
    return At(s, i, "<!--") || At(s, i, "<SCRIPT") || At(s, i, "<STYLE");
}

// The closing word of a block at i, or 0.
size_t EndsBlock(std::string_view s, size_t i) {
    for (std::string_view w :
         {std::string_view("-->"), std::string_view("</SCRIPT>"), std::string_view("</STYLE>")})
        if (At(s, i, w)) return w.size();
    return 0;
}

// Characters a backslash makes literal.
bool Escapable(char c) {
    return c == '"' || c == '%' || c == '<' || c == '>' || c == '\\' || c == '{' || c == '}';
}

// A tag name at the start of a finished tag token: "<NAME" followed by a
// space or the closing bracket.
bool TagIs(std::string_view tag, std::string_view name) {
    return At(tag, 0, name) && tag.size() > name.size() &&
           (tag[name.size()] == ' ' || tag[name.size()] == '>');
}

class Scanner {
  public:
    explicit Scanner(std::string_view s) : s_(s) {}

    std::vector<MarkupToken> Run() {
        size_t i = 0;
        while (i < s_.size()) {
            if (StartsBlock(s_, i)) {
                i = Block(i);
            } else if (s_[i] == '<') {
                i = Tag(i);
            } else {
                i = TextChar(i, text_);
                skip_cr_ = false;
            }
        }
        Flush();
        // out_ is moved out, so a Scanner yields its tokens once.
        return std::move(out_);
    }

  private:
    // Inside PRE, TEXTAREA or an open SCRIPT, spaces and tabs are kept literally and a CR ends the
    // text run.
    bool Modes() const { return pre_ || textarea_ || script_ > 0; }

    void Flush() {
        if (!text_.empty()) out_.push_back({MarkupToken::Text, std::move(text_)});
        text_.clear();
    }

    // Everything up to the matching end of a comment, script or style
    // block, nested ones counted, as one ignored token.
    size_t Block(size_t i) {
        Flush();
        skip_cr_ = false;
        std::string block;
        // Depth starts at 0 because the loop meets the opening word at i and counts it. Closing
        // words are not paired with their own kind: in '<!--<STYLE>-->-->' the first --> takes
        // depth from 2 to 1, and the block ends after the second.
        int depth = 0;
        while (i < s_.size()) {
            if (StartsBlock(s_, i)) {
                ++depth;
            } else if (size_t n = EndsBlock(s_, i)) {
                block.append(s_.substr(i, n));
                i += n;
                if (--depth == 0) break;
                continue;
            }
            // An opening word only raises depth and is then copied one character at a time.
            // Two-byte characters are copied whole, so a trail byte never starts a word match.
            const size_t n = sjis::CharLen(s_, i);
            block.append(s_.substr(i, n));
            i += n;
        }
        // An unclosed block takes the rest of the text.
        out_.push_back({MarkupToken::Ignored, std::move(block)});
        return i;
    }

    // A tag, nested angle brackets counted; an unclosed one is text.
    size_t Tag(size_t i) {
        Flush();
        skip_cr_ = false;
        std::string tag(1, '<');
        // Depth counts each '<' inside the tag, so '<A <B>>' is one tag token that ends at the
        // second '>'.
        int depth = 1;
        ++i;
        while (i < s_.size() && depth > 0) {
            const char c = s_[i];
            if (c == '<') {
                ++depth;
                tag.push_back(c);
                ++i;
            } else if (c == '>') {
                --depth;
                tag.push_back(c);
                ++i;
            } else {
                // Other characters go through TextChar with in_tag set. Escapes, quoted spans and
                // space folding therefore apply inside tags, and a '>' inside quotes does not
                // close the tag.
                i = TextChar(i, tag, true);
            }
        }
        // With no closing bracket, everything from '<' to the end of the text becomes one text
        // token.
        if (depth > 0) {
            out_.push_back({MarkupToken::Text, std::move(tag)});
            return i;
        }
        // Computed before the flags change. After these openings, one CR that directly follows is
        // dropped.
        const bool cr_follows =
            TagIs(tag, "<PRE") || TagIs(tag, "<TEXTAREA") || TagIs(tag, "<SCRIPT");
        if (TagIs(tag, "<PRE")) pre_ = true;
        if (TagIs(tag, "</PRE")) pre_ = false;
        if (TagIs(tag, "<TEXTAREA")) textarea_ = true;
        if (TagIs(tag, "</TEXTAREA")) textarea_ = false;
        if (TagIs(tag, "<SCRIPT")) ++script_;
        // Unbalanced closing SCRIPT tags never take the count below zero.
        if (TagIs(tag, "</SCRIPT") && script_ > 0) --script_;
        out_.push_back({MarkupToken::Tag, std::move(tag)});
        // Set last because the opening Flush cleared it. Run clears it again after the next text
        // character, so it only ever swallows a CR that comes right after the tag.
        skip_cr_ = cr_follows;
        return i;
    }

    // One character of text (or of a tag's inside) into token.
    size_t TextChar(size_t i, std::string& token, bool in_tag = false) {
        const char c = s_[i];
        // A two-byte character is copied whole, so its trail byte is never taken for a backslash,
        // quote or space.
        if (sjis::CharLen(s_, i) == 2) {
            token.append(s_.substr(i, 2));
            return i + 2;
        }
        switch (c) {
            case '\\': {
                // A lone backslash at the very end is dropped.
                if (i + 1 >= s_.size()) return i + 1;
                const char e = s_[i + 1];
                if (!Escapable(e)) return i + 1;  // dropped; the next one is read as usual
                // Outside tags an escaped bracket becomes a text token of its own: 'a\<b' gives
                // the text tokens 'a', '<' and 'b'.
                if ((e == '<' || e == '>') && !in_tag) {
                    Flush();
                    out_.push_back({MarkupToken::Text, std::string(1, e)});
                } else {
                    token.push_back(e);
                }
                return i + 2;
            }
            // A quoted span is copied up to its closing quote with CR, LF and tab removed, and
            // with no escapes or space folding. An unclosed one runs to the end of the text.
            case '"': {
                token.push_back(c);
                size_t j = i + 1;
                while (j < s_.size() && s_[j] != '"') {
                    const size_t n = sjis::CharLen(s_, j);
                    if (n == 1 && (s_[j] == kCR || s_[j] == '\n' || s_[j] == '\t')) {
                        ++j;
                        continue;
                    }
                    token.append(s_.substr(j, n));
                    j += n;
                }
                if (j < s_.size()) {
                    token.push_back('"');
                    ++j;
                }
                return j;
            }
            // In PRE, TEXTAREA or SCRIPT text a CR ends the text run, and only in PRE does it also
            // add a BR tag. Elsewhere, and inside tags, it reads as a folded space.
            case kCR:
                if (skip_cr_) {
                    skip_cr_ = false;
                    return i + 1;
                }
                if (Modes() && !in_tag) {
                    Flush();
                    if (pre_) out_.push_back({MarkupToken::Tag, "<BR>"});
                    return i + 1;
                }
                Space(token);
                return i + 1;
            // Byte 0x14 reads as a folded space in every mode.
            case '\x14':
                Space(token);
                return i + 1;
            // Outside the literal modes a tab is dropped; inside them it becomes eight spaces.
            case '\t':
                if (Modes()) token.append(8, ' ');
                return i + 1;
            case ' ':
                if (Modes())
                    token.push_back(' ');
                else
                    Space(token);
                return i + 1;
            // LF is not special here, since JoinMarkupLines has already turned line ends into CR.
            default:
                token.push_back(c);
                return i + 1;
        }
    }

    // Runs of spaces are one space.
    static void Space(std::string& token) {
        if (token.empty() || token.back() != ' ') token.push_back(' ');
    }

    std::string_view s_;
    std::vector<MarkupToken> out_;
    std::string text_;
    bool pre_ = false, textarea_ = false, skip_cr_ = false;
    int script_ = 0;
};

}  // namespace

// Example: 'a\r\nb\n' gives 'a\rb', because the CR LF pair is one line end and the final LF adds
// nothing.
std::string JoinMarkupLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // A CR is written only when more text follows, so 'a\n\n' gives 'a\r'.
            if (i + 1 < text.size()) out.push_back(kCR);
            continue;
        }
        out.push_back(c);
        // A trail byte is never a line end: copy it with its lead.
        if (sjis::IsLead(c) && i + 1 < text.size()) out.push_back(text[++i]);
    }
    return out;
}

std::vector<MarkupToken> TokenizeMarkup(std::string_view text) {
    return Scanner(text).Run();
}

const std::string* TTag::Find(std::string_view attribute) const {
    // The first of several equal attributes wins. Names compare with case, so callers pass upper
    // case.
    for (const auto& [k, v] : attributes)
        if (k == attribute) return &v;
    return nullptr;
}

bool ParseTag(std::string_view token, TTag& out) {
    // out is reset first, so after false it holds an empty tag.
    out = TTag{};
    if (token.size() < 2 || token.front() != '<' || token.back() != '>' || StartsBlock(token, 0))
        return false;
    const std::string_view in = token.substr(1, token.size() - 2);
    size_t i = 0;
    auto skip_spaces = [&] {
        while (i < in.size() && in[i] == ' ') ++i;
    };
    // A word up to a space (or, for attribute names, an equals sign).
    auto word = [&](bool stop_at_equals) {
        std::string w;
        while (i < in.size() && in[i] != ' ' && !(stop_at_equals && in[i] == '=')) {
            const size_t n = sjis::CharLen(in, i);
            w.append(in.substr(i, n));
            i += n;
        }
        return w;
    };
    skip_spaces();
    // The first word is the name, and an '=' does not stop it.
    out.name = sjis::UpperCase(word(false));
    while (true) {
        skip_spaces();
        if (i >= in.size()) break;
        std::string name = sjis::UpperCase(word(true));
        std::string value;
        if (i < in.size() && in[i] == '=') {
            ++i;
            // A quoted value may hold spaces and '='. An unclosed quote takes the rest of the tag.
            if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
                const char q = in[i++];
                while (i < in.size() && in[i] != q) {
                    const size_t n = sjis::CharLen(in, i);
                    value.append(in.substr(i, n));
                    i += n;
                }
                if (i < in.size()) ++i;
            } else {
                // A bare value runs to the next space, so it may contain '='.
                value = word(false);
            }
        }
        // An attribute with no '=' keeps an empty value. A bare '=x' with no name is dropped, but
        // its value is still consumed.
        if (!name.empty()) out.attributes.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace mivo
