/*
 * Converts a scenario page to a line-based readable text and builds a page back from that text.
 * DumpPageSource writes header lines (version, result kind, masks) and then one line per command.
 * Indent is two spaces per level and fields are written as key=value. Jump indexes become labels
 * or anchors, and loop targets that StructuralTargets can recompute are left out.
 * BuildPageFromSource splits the text with ParseLines/ParseLine and reads every header line first.
 * It then creates the commands, fills the omitted loop targets from the same StructuralTargets,
 * and resolves label and anchor references last. ScanSourceTargets reports where a source's labels
 * and anchors fall, counted by command index, without building commands.
 */
#include "scenario/page_source.hpp"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"
#include "scenario/command.hpp"
#include "core/source_text.hpp"
#include "scenario/page_links.hpp"
#include "script/expr_source.hpp"
#include "script/mivo_parser.hpp"
#include "script/property_table.hpp"
#include "text/markup_writer.hpp"
#include "text/text_block.hpp"

namespace mivo {

namespace {

// Positions match the stored codes: kinds 0 to 4 and scopes 0 to 3. WordIndex maps a name back to
// its position.
const char* const kKinds[] = {"none", "int", "float", "bool", "str"};
const char* const kScopes[] = {"global", "autodelete", "local", "status"};

// Two uppercase digits per byte: the bytes 0x0A 0xFF give "0AFF".
std::string Hex(std::string_view bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

bool Unhex(std::string_view hex, std::string& out) {
    // Odd lengths are refused. Both letter cases are read. After a failure, out may hold a partial
    // result.
    if (hex.size() % 2) return false;
    auto v = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int a = v(hex[i]), b = v(hex[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(static_cast<char>(a * 16 + b));
    }
    return true;
}

// --- loop structure shared by the dumper and the builder -----------------------------

struct LoopTargets {
    // A While maps to its exit, a WhileLoop to its While, a Break to its loop's exit and a
    // Continue to its WhileLoop.
    std::map<int, int> value;  // command index -> structural value of its target field
};

// The loop layout: While ... WhileLoop pairs by nesting; a Break leaves the
// innermost loop (to the command after its WhileLoop) and a Continue goes to
// its WhileLoop. A While's exit is the command after its WhileLoop, or -1
// when that WhileLoop ends the page.
LoopTargets StructuralTargets(const std::vector<uint8_t>& codes) {
    // Example: codes While, Continue, WhileLoop at 0, 1, 2. At index 2, w is 0 and after is -1
    // because the page ends there. That gives value 0→-1, 2→0 and 1→2.
    LoopTargets t;
    std::vector<int> open;
    std::map<int, std::vector<int>> inside;  // While index -> Breaks/Continues directly in it
    const int n = static_cast<int>(codes.size());
    for (int i = 0; i < n; ++i) {
        switch (codes[static_cast<size_t>(i)]) {
            case cmWhile: open.push_back(i); break;
            case cmBreak:
            case cmContinue:
                // A Break or Continue belongs to the innermost open While. One outside every loop
                // gets no entry, and the builder then refuses it if its target was left out.
                if (!open.empty()) inside[open.back()].push_back(i);
                break;
            case cmWhileLoop:
                // A WhileLoop with no open While is ignored. A While never closed gets no entry.
                if (!open.empty()) {
                    int w = open.back();
                    open.pop_back();
                    int after = i + 1 < n ? i + 1 : -1;
                    t.value[w] = after;
                    t.value[i] = w;
                    // A Break goes to the command after the WhileLoop, and a Continue goes to the
                    // WhileLoop itself.
                    for (int k : inside[w]) t.value[k] = codes[static_cast<size_t>(k)] == cmBreak ? after : i;
                }
                break;
            default: break;
        }
    }
    return t;
}

// --- dumping -----------------------------------------------------------------------------

// A word the line reader takes back as it is: numbers, names, TRUE, $hex.
bool BareWord(std::string_view text) {
    // Text starting with "hex:" would be read back as bytes, so it must be quoted.
    if (text.empty() || text.rfind("hex:", 0) == 0) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '.' &&
            c != '-' && c != '@')
            return false;
    return true;
}

std::string ExprText(const script::TMivoParser& e) {
    if (auto text = script::DecompileExpression(e))
        return BareWord(*text) ? *text : QuoteGameString(*text);
    return "hex:" + Hex(script::StoredForm(e));
}

// A colour property's constant as $BBGGRR, the way colours are written by
// hand, when it compiles to the same value.
std::string ColourText(const script::TMivoParser& e) {
    std::optional<std::string> text = script::DecompileExpression(e);
    // Only plain decimals of up to eight digits are tried, which also keeps stoll within range.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
        text->size() > 8)
        return ExprText(e);
    const long long v = std::stoll(*text);
    // A value above 0xFFFFFF does not fit the six hex digits.
    if (v > 0xFFFFFF) return ExprText(e);
    char hex[16];
    // For example, 255 becomes "$0000FF".
    std::snprintf(hex, sizeof hex, "$%06llX", v);
    try {
        // The $ form is recompiled and used only if its stored bytes equal the original, so a
        // rebuild reproduces the page exactly. A compile error falls back to the plain text.
        script::TMivoParser again;
        script::CompileInto(hex, again);
        if (script::StoredForm(again) == script::StoredForm(e)) return hex;
    } catch (const std::exception&) {
    }
    return ExprText(e);
}

bool IsColourProperty(int id) {
    const std::string_view name = PropertyInfoOf(id).name;
    // A colour property is one whose name ends in COLOR and is longer than those five letters.
    return name.size() > 5 && name.substr(name.size() - 5) == "COLOR";
}

// A SetProp whose property is a colour one, given as a number.
bool SetsColour(const TCommand& c) {
    // Field 1 holds the property id. Only a plain decimal of up to three digits counts.
    if (!c.ExprAt(1)) return false;
    std::optional<std::string> id = script::DecompileExpression(*c.ExprAt(1));
    if (!id || id->empty() || id->size() > 3 ||
        id->find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(*id);
    // The bound check keeps PropertyInfoOf within its table.
    return n < kPropertyCount && IsColourProperty(n);
}

}  // namespace

std::string DumpPageSource(const TPage& page, const GamePages* game,
                           std::vector<std::string>* notes) {
    // ParseLines skips lines starting with '#', so this heading line is not read back.
    std::string o = "# scenario page " + SjisToUtf8(page.name) + "\n";
    // A newer page loads empty, so only its version is written. The builder stops after the header
    // for such a version.
    if (page.version > TPage::kMaxVersion) return o + "page version=" + std::to_string(page.version) + "\n";
    // Kinds 1 to 4 are written by name. Every other value is written as a number, which is the
    // only form the builder reads for them.
    std::string result = page.result_type <= 4 && page.result_type > 0 ? kKinds[page.result_type]
                                                                        : std::to_string(page.result_type);
    o += "page version=" + std::to_string(page.version) + " result=" + result + "\n";
    // Masks: by property names, and the stored bytes only when they carry more.
    TPage probe;
    probe.masks = page.masks;
    probe.StoreMasks();
    if (page.stored_mask_count != probe.stored_mask_count || page.stored_mask_size != probe.stored_mask_size ||
        page.stored_masks != probe.stored_masks)
        o += "masks count=" + std::to_string(page.stored_mask_count) + " size=" + std::to_string(page.stored_mask_size) +
             " hex:" + Hex(page.stored_masks) + "\n";
    for (int code = 0; code < kCommandCodes; ++code) {
        std::string props;
        for (int b = 0; b < kPropertyCount; ++b)
            if (page.HasProperty(code, b)) props += std::string(" ") + (PropertyInfoOf(b).name + 3);
        if (!props.empty()) o += std::string("mask ") + CommandSpecOf(code).name + props + "\n";
    }
    std::vector<uint8_t> codes;
    for (const auto& c : page.commands) codes.push_back(c->Code());
    // The layout is needed so that target fields equal to it can be left out.
    LoopTargets loops = StructuralTargets(codes);

    // The pages jumps lead to, this one included, and the anchors this page
    // needs: for its own jumps and for those of the other pages known.
    const PageLookup find = [&](std::string_view name) -> const TPage* {
        // The page itself matches by case-insensitive name first, even when game is null.
        if (sjis::SameText(name, page.name)) return &page;
        return game ? game->Find(name) : nullptr;
    };
    std::set<int> anchors;
    {
        std::map<std::string, std::set<int>> own;
        CollectAnchors(page, find, own);
        // Anchors come from this page's own jumps into itself, plus the ones every known page
        // needs here.
        anchors = own[sjis::LowerCase(page.name)];
        if (game) {
            const std::set<int>& more = game->AnchorsOf(page);
            anchors.insert(more.begin(), more.end());
        }
    }
    auto anchor_line = [&](int index, int indent) {
        // The anchor line gets the indent of the command it precedes. A depth outside 0 to 200 is
        // written unindented.
        std::string line(indent >= 0 && indent <= 200 ? static_cast<size_t>(indent) * 2 : 0, ' ');
        o += line + "Anchor name=" + QuoteGameString(NameReference(page, index).name) + "\n";
    };

    for (int i = 0; i < page.CommandCount(); ++i) {
        const TCommand& c = page.At(i);
        const CommandSpec& spec = c.Spec();
        // The builder gives an anchor the index of the next command, so the anchor line goes right
        // before that command.
        if (anchors.count(i)) anchor_line(i, c.Indent);
        // Nesting shows as leading spaces; a depth no editor writes (a damaged
        // or odd page) is spelled out instead, so the text stays small.
        constexpr int kDeepestShown = 200;
        const bool shown = c.Indent >= 0 && c.Indent <= kDeepestShown;
        std::string line(shown ? static_cast<size_t>(c.Indent) * 2 : 0, ' ');
        line += spec.name;
        if (!shown) line += " indent=" + std::to_string(c.Indent);
        // A stored code that differs from Code is written out; the builder requires its low seven
        // bits to match. For example, raw 0x85 on code 5 gives " code=0x85".
        if (c.RawCode() != c.Code()) {
            char b[16];
            std::snprintf(b, sizeof b, " code=0x%02X", c.RawCode());
            line += b;
        }
        for (size_t f = 0; f < spec.fields.size(); ++f) {
            const FieldSpec& fs = spec.fields[f];
            const CommandField& v = c.fields[f];
            // Absent fields are skipped. The builder marks fields present by the page version, not
            // by what the text gives.
            if (!v.present) continue;
            std::string key = std::string(" ") + fs.name + "=";
            switch (fs.kind) {
                case FieldKind::Str: line += key + QuoteGameString(v.str); break;
                case FieldKind::U8: {
                    // VarNew's field 1 is its type and field 3 its scope. Both are written by name
                    // when in range.
                    bool is_type = c.Code() == cmVarNew && f == 1, is_scope = c.Code() == cmVarNew && f == 3;
                    if (is_type && v.num >= 1 && v.num <= 4)
                        line += key + kKinds[v.num];
                    else if (is_scope && v.num >= 0 && v.num <= 3)
                        line += key + kScopes[v.num];
                    else
                        line += key + std::to_string(v.num);
                    break;
                }
                case FieldKind::I32: {
                    if (auto ref = PageReferenceOf(c.Code()); ref && ref->index_field == f) {
                        // What a jump reaches, by a name that lines added to
                        // its page do not move.
                        const std::string& to = c.StrAt(ref->page_field);
                        const TPage* target = to.empty() ? nullptr : find(to);
                        // Several cases write nothing: index 0 of an unknown page, and a known
                        // page's start without a label. A known page's Index kind falls through
                        // and is written as a number.
                        if (target || v.num == 0) {
                            ReferenceName r =
                                target ? NameReference(*target, v.num) : ReferenceName{};
                            if (!target || r.kind == ReferenceName::Start) break;
                            if (r.kind == ReferenceName::Label) {
                                line += " label=" + QuoteGameString(r.name);
                                break;
                            }
                            if (r.kind == ReferenceName::Anchor) {
                                line += " anchor=" + QuoteGameString(r.name);
                                break;
                            }
                        } else if (notes) {
                            notes->push_back(
                                SjisToUtf8(page.name) + ": command " + std::to_string(i + 1) +
                                " (" + spec.name + ") reaches command " + std::to_string(v.num) +
                                " of " + SjisToUtf8(to) +
                                ", a page not found beside it: written as a number, which lines "
                                "added to that page would move");
                        }
                    } else if (fs.target) {
                        auto it = loops.value.find(i);
                        // A target equal to the layout's value is left out and recomputed on
                        // build. A different value stays as a number.
                        if (it != loops.value.end() && it->second == v.num) break;  // follows from the layout
                    }
                    line += key + std::to_string(v.num);
                    break;
                }
                case FieldKind::Expr:
                    // An empty expression is left out; the builder gives a missing Expr field an
                    // empty parser.
                    if (v.expr->Operations().empty()) break;
                    // A SetProp's field 2 is written as a colour when field 1 names a colour
                    // property.
                    line += key + (c.Code() == cmSetProp && f == 2 && SetsColour(c)
                                       ? ColourText(*v.expr)
                                       : ExprText(*v.expr));
                    break;
                case FieldKind::ExprList: {
                    line += key + "[";
                    for (size_t k = 0; k < v.list.size(); ++k) line += (k ? ", " : "") + ExprText(*v.list[k]);
                    line += "]";
                    break;
                }
                case FieldKind::Bytes: {
                    if (v.str.empty()) break;
                    // A text block as the markup that compiles to it, when there is such markup.
                    int32_t version = 0;
                    // If no markup compiles to the block, it is written as hex. A text version
                    // other than kTextBlockVersion is written so the build compiles for that
                    // version.
                    if (std::optional<std::string> markup = TextBlockToMarkup(v.str, &version)) {
                        line += key + QuoteGameString(*markup);
                        if (version != kTextBlockVersion)
                            line += " textversion=" + std::to_string(version);
                    } else {
                        line += key + "hex:" + Hex(v.str);
                    }
                    break;
                }
                case FieldKind::Props:
                    // Empty property expressions are left out. The builder fills every property in
                    // the mask that has no value with an empty expression.
                    for (const auto& [b, e] : v.props)
                        if (!e->Operations().empty())
                            line += std::string(" ") + (PropertyInfoOf(b).name + 3) + "=" +
                                    (IsColourProperty(b) ? ColourText(*e) : ExprText(*e));
                    break;
            }
        }
        // A value of 1 is written as a bare flag and other values as key=value. The builder reads
        // flags first and then key=value, so both forms come back.
        if (c.RunOn) line += c.RunOn == 1 ? " runon" : " runon=" + std::to_string(c.RunOn);
        if (c.Disabled) line += c.Disabled == 1 ? " disabled" : " disabled=" + std::to_string(c.Disabled);
        // LineNo is written only when it differs from position + 1, which is the builder's
        // default.
        if (c.LineNo != i + 1) line += " line=" + std::to_string(c.LineNo);
        o += line + "\n";
    }
    // An anchor at index CommandCount marks the end of the page. It follows the last command,
    // unindented.
    if (anchors.count(page.CommandCount())) anchor_line(page.CommandCount(), 0);
    return o;
}

// --- building ------------------------------------------------------------------------------

namespace {

// A scalar value is kept in text and a list in items. Quotes stay on, so the field's parser can
// tell a quoted string from a bare word.
struct Value {
    std::string text;                 // quoted literal, hex:..., or a bare word
    std::vector<std::string> items;   // list values
    bool is_list = false;
};

struct SourceLine {
    int number = 0;
    int indent = 0;
    std::string word;
    std::vector<std::pair<std::string, Value>> pairs;
    std::vector<std::string> flags;
};

// Splits "  Name key=value key="text" list=[a, "b"] flag" into its parts.
SourceLine ParseLine(std::string_view raw, int number, const std::string& where) {
    SourceLine L;
    L.number = number;
    size_t i = 0;
    while (i < raw.size() && raw[i] == ' ') ++i;
    if (i % 2) throw FormatError(where + ": indent with an even number of spaces");
    L.indent = static_cast<int>(i / 2);
    auto skip = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r')) ++i;
    };
    auto word = [&] {
        size_t j = i;
        // A word stops at whitespace, '=', ',' or ']', which splits keys, values and list items.
        while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != '\r' && raw[j] != '=' && raw[j] != ',' &&
               raw[j] != ']')
            ++j;
        std::string w(raw.substr(i, j - i));
        i = j;
        return w;
    };
    auto quoted = [&] {
        size_t j = i + 1;
        while (j < raw.size() && raw[j] != '"') j += raw[j] == '\\' ? 2 : 1;
        if (j >= raw.size()) throw FormatError(where + ": unterminated string");
        std::string q(raw.substr(i, j + 1 - i));
        i = j + 1;
        return q;
    };
    auto scalar = [&] { return i < raw.size() && raw[i] == '"' ? quoted() : word(); };
    L.word = word();
    while (true) {
        skip();
        // A '#' after whitespace starts a trailing comment.
        if (i >= raw.size() || raw[i] == '#') break;
        std::string key = word();
        // An empty key means the next character is '=', ',' or ']' where a key was expected.
        if (key.empty()) throw FormatError(where + ": unexpected '" + std::string(1, raw[i]) + "'");
        // A word followed directly by '=' is a key. Otherwise it is a flag such as runon or a hex:
        // mask blob.
        if (i < raw.size() && raw[i] == '=') {
            ++i;
            Value v;
            if (i < raw.size() && raw[i] == '[') {
                v.is_list = true;
                ++i;
                skip();
                // Commas between items are optional. For [a, "b"] the items are a and "b", quotes
                // kept.
                while (i < raw.size() && raw[i] != ']') {
                    v.items.push_back(scalar());
                    skip();
                    if (i < raw.size() && raw[i] == ',') ++i;
                    skip();
                }
                if (i >= raw.size()) throw FormatError(where + ": list without ']'");
                ++i;
            } else {
                v.text = scalar();
            }
            L.pairs.emplace_back(key, std::move(v));
        } else {
            L.flags.push_back(key);
        }
    }
    return L;
}

std::vector<SourceLine> ParseLines(std::string_view text, const std::string& source) {
    std::vector<SourceLine> lines;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        // Lines split on '\n' only. The number counts blank and comment lines too, so errors name
        // the real line of the file.
        size_t nl = text.find('\n', start);
        std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        ++number;
        size_t k = raw.find_first_not_of(" \t\r");
        // Blank lines and lines starting with '#' are skipped.
        if (k == std::string_view::npos || raw[k] == '#') continue;
        lines.push_back(ParseLine(raw, number, source + ":" + std::to_string(number)));
    }
    return lines;
}

int ParseNumber(const std::string& s, const std::string& where) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal. Values from INT32_MIN to UINT32_MAX
    // pass, and those above INT32_MAX wrap, so 0xFFFFFFFF gives -1.
    long long v = std::strtoll(s.c_str(), &end, 0);
    // A non-null *end means characters follow the number.
    if (s.empty() || *end || v < INT32_MIN || v > UINT32_MAX) throw FormatError(where + ": expected a number, not '" + s + "'");
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::unique_ptr<script::TMivoParser> ParseExpr(const std::string& v, const std::string& where) {
    auto p = std::make_unique<script::TMivoParser>();
    // The hex: form loads the stored bytes directly, undoing ExprText's fallback. Loader errors
    // are rethrown with the place.
    if (v.rfind("hex:", 0) == 0) {
        std::string bytes;
        if (!Unhex(v.substr(4), bytes)) throw FormatError(where + ": bad hex");
        TMemoryStream s(bytes);
        try {
            p->LoadFromStream(s);
        } catch (const Error& e) {
            throw FormatError(where + ": " + e.what());
        }
        return p;
    }
    std::string src =
        v.size() >= 2 && v.front() == '"' ? UnquoteGameString(v, where) : Utf8ToSjisExact(v, where);
    try {
        script::CompileInto(src, *p);
    } catch (const Error& e) {
        throw FormatError(where + ": " + e.what() + " in " + SjisToUtf8(src));
    }
    return p;
}

std::string ParseStr(const std::string& v, const std::string& where) { return GameStringOf(v, where); }

// A line that names the command after it, for jumps from other pages.
constexpr const char* kAnchorWord = "Anchor";

std::string AnchorNameOf(const SourceLine& L, const std::string& source) {
    const std::string where = source + ":" + std::to_string(L.number);
    // An anchor line must have exactly one pair, name, and no flags. An empty name is refused.
    if (L.pairs.size() != 1 || L.pairs[0].first != "name" || !L.flags.empty())
        throw FormatError(where + ": an anchor is written Anchor name=\"NAME\"");
    std::string name = ParseStr(L.pairs[0].second.text, where);
    if (name.empty()) throw FormatError(where + ": an anchor needs a name");
    return name;
}

// Returns -1 when v is none of the first n words.
int WordIndex(const std::string& v, const char* const* words, int n) {
    for (int i = 0; i < n; ++i)
        if (v == words[i]) return i;
    return -1;
}

}  // namespace

// The index counts only command lines, as BuildPageFromSource does. An anchor gets the index of
// the next command, and lines[k] is the file line of command k.
SourceTargets ScanSourceTargets(std::string_view text, const std::string& source) {
    SourceTargets out;
    int index = 0;
    for (const SourceLine& L : ParseLines(text, source)) {
        // Header lines are not commands and do not advance the index.
        if (L.word == "page" || L.word == "mask" || L.word == "masks") continue;
        if (L.word == kAnchorWord) {
            out.anchors.emplace(AnchorNameOf(L, source), index);
            continue;
        }
        if (L.word == "Label")
            for (const auto& [k, v] : L.pairs)
                if (k == "name") out.labels.emplace_back(ParseStr(v.text, source), index);
        out.lines.push_back(L.number);
        ++index;
    }
    return out;
}

void BuildPageFromSource(std::string_view text, const std::string& source,
                         const std::string& page_name, TPage& out, const TargetResolver& resolve) {
    out.commands.clear();
    out.masks = {};
    out.name = page_name;
    out.version = TPage::kMaxVersion;
    out.result_type = 1;
    std::string raw_masks;
    // These defaults apply when a masks line omits count or size.
    int32_t mask_count = kCommandCodes, mask_size = kMaskBytes;
    bool have_raw = false;

    // A jump given by label or anchor waits here until every command exists, since its target may
    // come later in the text.
    struct Pending {
        int index;
        size_t field;
        std::string page, name;
        bool anchor;
        std::string where;
    };
    std::map<std::string, int> anchors;  // of this page: name -> the command after it
    std::vector<Pending> labels;
    std::vector<std::pair<int, size_t>> structural;  // target fields to take from the layout
    std::vector<const SourceLine*> command_lines;
    std::vector<SourceLine> lines = ParseLines(text, source);

    // Header lines first: the version decides which fields exist.
    for (const SourceLine& L : lines) {
        std::string where = source + ":" + std::to_string(L.number);
        if (L.word == "page") {
            for (const auto& [k, v] : L.pairs) {
                if (k == "version") {
                    out.version = ParseNumber(v.text, where);
                } else if (k == "result") {
                    int r = WordIndex(v.text, kKinds, 5);
                    // A name counts only for kinds 1 to 4. Kind 0 must be given as a number, which
                    // is how the dump writes it.
                    out.result_type = static_cast<uint8_t>(r > 0 ? r : ParseNumber(v.text, where));
                } else {
                    throw FormatError(where + ": unknown page field " + k);
                }
            }
        } else if (L.word == "masks") {
            for (const auto& [k, v] : L.pairs) {
                if (k == "count") mask_count = ParseNumber(v.text, where);
                else if (k == "size") mask_size = ParseNumber(v.text, where);
                else throw FormatError(where + ": unknown masks field " + k);
            }
            for (const auto& f : L.flags) {
                // Each hex: flag replaces the raw mask bytes, so the last one wins.
                if (f.rfind("hex:", 0) != 0 || !Unhex(f.substr(4), raw_masks)) throw FormatError(where + ": bad mask bytes");
                have_raw = true;
            }
        } else if (L.word == "mask") {
            // The first flag names the command and the rest name properties. Each property sets
            // its bit in that command's mask.
            int code = L.flags.empty() ? -1 : CommandCodeOf(L.flags[0].c_str());
            if (code < 0) throw FormatError(where + ": mask needs a command name");
            for (size_t k = 1; k < L.flags.size(); ++k) {
                int id = PropertyIdOf(L.flags[k]);
                if (id < 0) throw FormatError(where + ": unknown property " + L.flags[k]);
                out.masks[static_cast<size_t>(code)][static_cast<size_t>(id / 8)] |= static_cast<uint8_t>(1 << (id % 8));
            }
        } else {
            command_lines.push_back(&L);
        }
    }
    // As Load does, a newer version yields a page with no commands.
    if (out.version > TPage::kMaxVersion) return;
    if (out.version < TPage::kMinVersion) throw FormatError(source + ": page version below 103");

    // Property blocks carry every property their commands use.
    for (const SourceLine* L : command_lines) {
        int code = CommandCodeOf(L->word.c_str());
        if (code < 0) continue;
        for (const FieldSpec& fs : CommandSpecOf(code).fields)
            if (fs.kind == FieldKind::Props)
                for (const auto& [k, v] : L->pairs) {
                    int id = PropertyIdOf(k);
                    if (id >= 0) out.masks[static_cast<size_t>(code)][static_cast<size_t>(id / 8)] |= static_cast<uint8_t>(1 << (id % 8));
                }
    }

    for (const SourceLine* Lp : command_lines) {
        const SourceLine& L = *Lp;
        std::string where = source + ":" + std::to_string(L.number);
        if (L.word == kAnchorWord) {
            // The anchor takes the index the next command will get. A repeated name is refused.
            if (!anchors.emplace(AnchorNameOf(L, source), out.CommandCount()).second)
                throw FormatError(where + ": a second anchor named " +
                                  SjisToUtf8(AnchorNameOf(L, source)));
            continue;
        }
        int code = CommandCodeOf(L.word.c_str());
        if (code < 0) throw FormatError(where + ": unknown command " + L.word);
        const CommandSpec& spec = CommandSpecOf(code);
        int index = out.CommandCount();
        uint8_t raw = static_cast<uint8_t>(code);
        std::map<std::string, const Value*> given;
        for (const auto& [k, v] : L.pairs) given[k] = &v;
        // code= keeps a raw code whose high bit is set. Its low seven bits must still be the named
        // command.
        if (auto it = given.find("code"); it != given.end()) {
            raw = static_cast<uint8_t>(ParseNumber(it->second->text, where));
            if ((raw & 0x7F) != code) throw FormatError(where + ": code does not match " + L.word);
            given.erase(it);
        }
        auto cmd = CreateCommand(raw);
        cmd->Indent = L.indent;
        // LineNo defaults to position + 1; line= overrides it.
        cmd->LineNo = index + 1;
        for (const std::string& f : L.flags) {
            if (f == "runon") cmd->RunOn = 1;
            else if (f == "disabled") cmd->Disabled = 1;
            else throw FormatError(where + ": unknown flag " + f);
        }
        // Keys are taken after the flags, so runon=2 sets a value the bare flag cannot.
        auto take_int = [&](const char* key, auto& dst) {
            if (auto it = given.find(key); it != given.end()) {
                dst = static_cast<std::remove_reference_t<decltype(dst)>>(ParseNumber(it->second->text, where));
                given.erase(it);
            }
        };
        take_int("indent", cmd->Indent);
        take_int("line", cmd->LineNo);
        take_int("runon", cmd->RunOn);
        take_int("disabled", cmd->Disabled);
        cmd->fields.resize(spec.fields.size());
        for (size_t f = 0; f < spec.fields.size(); ++f) {
            const FieldSpec& fs = spec.fields[f];
            CommandField& v = cmd->fields[f];
            // Fields newer than the page version stay not present. Present fields with no value
            // get defaults: an empty string, 0 or an empty expression.
            if (out.version < fs.since) continue;
            v.present = true;
            auto it = given.find(fs.name);
            const Value* val = it == given.end() ? nullptr : it->second;
            if (it != given.end()) given.erase(it);
            switch (fs.kind) {
                case FieldKind::Str: v.str = val ? ParseStr(val->text, where) : std::string(); break;
                case FieldKind::U8: {
                    int n = 0;
                    if (val) {
                        int w = code == cmVarNew && f == 1 ? WordIndex(val->text, kKinds, 5)
                                : code == cmVarNew && f == 3 ? WordIndex(val->text, kScopes, 4)
                                                             : -1;
                        n = w >= 0 ? w : ParseNumber(val->text, where);
                    }
                    v.num = static_cast<uint8_t>(n);
                    break;
                }
                case FieldKind::I32:
                    if (auto ref = PageReferenceOf(code); ref && ref->index_field == f) {
                        // A number, a label, an anchor, or the page's start.
                        const std::string& to = cmd->StrAt(ref->page_field);
                        auto lab = given.find("label"), anc = given.find("anchor");
                        // A number, a label and an anchor each name the place, so at most one may
                        // be given.
                        if (int(val != nullptr) + int(lab != given.end()) +
                                int(anc != given.end()) >
                            1)
                            throw FormatError(where + ": " + fs.name +
                                              ", label and anchor name one place: give one");
                        if (val) {
                            v.num = ParseNumber(val->text, where);
                        } else if (lab != given.end() || anc != given.end()) {
                            auto named = lab != given.end() ? lab : anc;
                            labels.push_back({index, f, to, ParseStr(named->second->text, where),
                                              named == anc, where});
                            given.erase(named);
                        }
                    } else if (val) {
                        v.num = ParseNumber(val->text, where);
                    } else if (fs.target) {
                        structural.emplace_back(index, f);
                    }
                    break;
                case FieldKind::Expr: v.expr = val ? ParseExpr(val->text, where) : std::make_unique<script::TMivoParser>(); break;
                case FieldKind::ExprList:
                    if (val)
                        for (const std::string& item : val->items) v.list.push_back(ParseExpr(item, where));
                    break;
                case FieldKind::Bytes: {
                    int32_t version = kTextBlockVersion;
                    // textversion is taken even when the text is absent, so it never counts as an
                    // unknown field.
                    if (auto tv = given.find("textversion"); tv != given.end()) {
                        version = ParseNumber(tv->second->text, where);
                        if (version < 0 || version > 999)
                            throw FormatError(where + ": textversion is 0 to 999");
                        given.erase(tv);
                    }
                    if (!val) break;
                    if (val->text.rfind("hex:", 0) == 0) {
                        if (!Unhex(val->text.substr(4), v.str))
                            throw FormatError(where + ": bad hex");
                        break;
                    }
                    try {
                        v.str = CompileMarkup(ParseStr(val->text, where), version);
                    } catch (const FormatError&) {
                        throw;
                    } catch (const Error& e) {
                        throw FormatError(where + ": " + e.what());
                    }
                    break;
                }
                case FieldKind::Props:
                    // Each property set in the mask gets one entry, in id order. A property with
                    // no value gets an empty expression.
                    for (int b = 0; b < kPropertyCount; ++b) {
                        if (!out.HasProperty(code, b)) continue;
                        std::unique_ptr<script::TMivoParser> e;
                        for (auto g = given.begin(); g != given.end(); ++g)
                            if (PropertyIdOf(g->first) == b) {
                                e = ParseExpr(g->second->text, where);
                                given.erase(g);
                                break;
                            }
                        v.props.emplace_back(b, e ? std::move(e) : std::make_unique<script::TMivoParser>());
                    }
                    break;
            }
        }
        // Any key left over is an unknown field, or one this page version does not have.
        if (!given.empty()) throw FormatError(where + ": " + L.word + " has no field " + given.begin()->first);
        if (out.commands.size() >= size_t(TPage::kMaxCommands))
            throw FormatError(where + ": more than the " + std::to_string(TPage::kMaxCommands) +
                              " commands a page may hold");
        out.commands.push_back(std::move(cmd));
    }

    // Targets from the loop layout and from labels.
    std::vector<uint8_t> codes;
    for (const auto& c : out.commands) codes.push_back(c->Code());
    LoopTargets loops = StructuralTargets(codes);
    // Break, Continue and WhileLoop fields left out take their value from the rebuilt layout.
    // Outside a loop there is none, and the error names the zero-based index.
    for (auto [index, f] : structural) {
        auto it = loops.value.find(index);
        if (it == loops.value.end())
            throw FormatError(source + ": " + CommandSpecOf(codes[static_cast<size_t>(index)]).name + " (command " +
                              std::to_string(index) + ") is not inside a loop");
        out.At(index).fields[f].num = it->second;
    }
    for (const Pending& p : labels) {
        TargetLookup at;
        // On the same page, anchors come from this source and labels from FindLabel, the first of
        // the name. Other pages go through resolve, and without a resolver the error says so.
        if (sjis::SameText(p.page, page_name)) {
            if (p.anchor) {
                if (auto it = anchors.find(p.name); it != anchors.end()) at.index = it->second;
            } else if (int k = out.FindLabel(p.name); k >= 0) {
                at.index = k;
            }
        } else if (resolve) {
            at = resolve(p.page, p.name, p.anchor);
        } else {
            at.missing = "only one page is built here";
        }
        if (!at.index)
            throw FormatError(p.where + ": no " + (p.anchor ? "anchor " : "label ") +
                              SjisToUtf8(p.name) + " in " + SjisToUtf8(p.page) +
                              (at.missing.empty() ? "" : " (" + at.missing + ")"));
        out.At(p.index).fields[p.field].num = *at.index;
    }

    // Raw bytes from a masks line are kept as given. Their length must equal count × size,
    // computed in 64 bits so large values cannot overflow. Otherwise StoreMasks encodes the masks
    // built above.
    if (have_raw) {
        out.stored_mask_count = mask_count;
        out.stored_mask_size = mask_size;
        out.stored_masks = raw_masks;
        if (static_cast<int64_t>(raw_masks.size()) != static_cast<int64_t>(mask_count) * mask_size)
            throw FormatError(source + ": mask bytes do not match count and size");
    } else {
        out.StoreMasks();
    }
}

}  // namespace mivo
