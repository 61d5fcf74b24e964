/*
 * Lists the game files a page names without running it. FilesNamedBy goes through every present
 * field of every command, choosing by the field's kind in the command spec. It takes the page
 * field of a page reference as it is, searches expressions for string constants and parses text
 * blocks for their pictures. FileNameIn decides whether a string is a file name: it cuts a
 * ":label", refuses characters no path holds and requires a known extension. Each result carries
 * the index of the command it came from.
 */
#include "scenario/named_files.hpp"

#include "core/sjis.hpp"
#include "scenario/command.hpp"
#include "scenario/page_links.hpp"
#include "script/mivo_parser.hpp"
#include "script/params.hpp"
#include "text/text_block.hpp"
#include "text/word_glyphs.hpp"

namespace mivo {

namespace {

// The extensions of the files a game reads by name.
bool GameFileExtension(const std::string& ext) {
    // Compared exactly; FileNameIn lower-cases the extension first, so ".PNG" matches ".png".
    static const char* const kKnown[] = {".vkx", ".png", ".bmp",  ".jpg", ".jpeg", ".gif",
                                         ".wav", ".ogg", ".wma",  ".mid", ".midi", ".mp3",
                                         ".avi", ".mpg", ".mpeg", ".wmv", ".asf",  ".zmt",
                                         ".zft", ".zsb", ".cur",  ".ani", ".map",  ".zpm"};
    for (const char* k : kKnown)
        if (ext == k) return true;
    return false;
}

// "bg\room.vkx" or "talk.zsb:next" -> the file's name; empty when the text
// is no file name (a word, a sentence, a name built at run time).
std::string FileNameIn(const std::string& text) {
    std::string name = text;
    // Only a colon after the first character cuts a label: "talk.zsb:next" becomes "talk.zsb".
    if (size_t colon = name.find(':'); colon != std::string::npos && colon > 0) name.resize(colon);
    if (name.empty() || name.size() > 260) return {};
    // Steps by Shift-JIS character so trail bytes are not tested; a control character, space or
    // any of "<>|*? marks a sentence or pattern rather than a name.
    for (size_t i = 0; i < name.size(); i += sjis::CharLen(name, i)) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '|' || c == '*' ||
            c == '?')
            return {};
    }
    const size_t dot = name.rfind('.');
    // The last dot gives the extension ("a.b.png" → ".png"); text with no dot, or only a leading
    // one, is no file name.
    if (dot == std::string::npos || dot == 0) return {};
    return GameFileExtension(sjis::LowerCase(name.substr(dot))) ? name : std::string();
}

void FromExpression(const script::TMivoParser* e, int command, std::vector<NamedFile>& out) {
    if (!e) return;
    for (const script::TOpeData& op : e->Operations())
        for (const auto& operand : op.Operands) {
            // Only constants count: a TParamVar holds a variable's string and is passed over even
            // when its kind is PT_STR.
            if (operand->GetKind() != script::PT_STR ||
                dynamic_cast<const script::TParamVar*>(operand.get()))
                continue;
            std::string name = FileNameIn(operand->AsStr());
            if (!name.empty()) out.push_back({command, std::move(name)});
        }
}

void FromText(const std::string& block, int command, std::vector<NamedFile>& out) {
    try {
        // Only image glyphs name files; their source gets the same test as expression strings.
        TextBlockContents text = ReadTextBlock(block, "text");
        for (const auto& g : text.glyphs) {
            if (g->type != WdType::Img) continue;
            std::string name = FileNameIn(static_cast<const TWdImg&>(*g).source);
            if (!name.empty()) out.push_back({command, std::move(name)});
        }
    } catch (const Error&) {
        // A block no markup states names nothing that can be seen here.
    }
}

}  // namespace

std::vector<NamedFile> FilesNamedBy(const TPage& page) {
    std::vector<NamedFile> out;
    for (int i = 0; i < page.CommandCount(); ++i) {
        const TCommand& c = page.At(i);
        const CommandSpec& spec = c.Spec();
        // Bounded by both the spec and the command's own fields, so a command holding fewer fields
        // than its spec is not indexed past its end.
        for (size_t f = 0; f < spec.fields.size() && f < c.fields.size(); ++f) {
            const CommandField& v = c.fields[f];
            if (!v.present) continue;
            switch (spec.fields[f].kind) {
                case FieldKind::Str:
                    // The page of a jump, a call, a reset or a save point.
                    if (auto ref = PageReferenceOf(c.Code());
                        ref && ref->page_field == f && !v.str.empty())
                        out.push_back({i, v.str});
                    break;
                case FieldKind::Expr:
                    FromExpression(v.expr.get(), i, out);
                    break;
                case FieldKind::ExprList:
                    for (const auto& e : v.list) FromExpression(e.get(), i, out);
                    break;
                case FieldKind::Props:
                    // Each property pairs its id with an expression; only the expression is
                    // searched.
                    for (const auto& [id, e] : v.props) FromExpression(e.get(), i, out);
                    break;
                case FieldKind::Bytes:
                    FromText(v.str, i, out);
                    break;
                // Integer and byte fields name no files.
                default:
                    break;
            }
        }
    }
    return out;
}

}  // namespace mivo
