/*
 * Reads and writes the serialized glyph list of a text. The layout is an optional TpWord signature
 * with a version, a counted list of decoration records, then a counted list of glyph records, each
 * opened by a type-code byte. BlockReader walks its own copy of the bytes through a memory stream
 * and records where each record starts, so any damage message can name that place. Glyphs refer to
 * decorations by index; the reader turns the index into a pointer into the list, and the writer
 * turns the pointer back through an address map. The version sets the record layouts in both
 * directions.
 */
#include "text/text_block.hpp"

#include <cstdio>
#include <unordered_map>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "script/expr_source.hpp"

namespace mivo {

namespace {

// The first byte of each glyph record. No code 8 exists, and the reader clears bit 7 before
// matching.
enum GlyphCode : uint8_t {
    kCodeChar = 1,
    kCodeAlign = 2,
    kCodeReturn = 3,
    kCodeIndent = 4,
    kCodeUndent = 5,
    kCodeEvent = 6,
    kCodeVar = 7,
    kCodeImg = 9,
    kCodeHistChar = 10,
};

// The smallest decoration record of each form, for checking counts.
constexpr int64_t kMinDecoration = 38, kMinOldDecoration = 27;

// A damage this reader found (its message names the block and the offset).
class TextBlockError : public FormatError {
  public:
    using FormatError::FormatError;
};

class BlockReader {
  public:
    // The bytes are copied, so the caller's buffer need not outlive the reader; source_ is only a
    // reference and must.
    BlockReader(std::string_view bytes, const std::string& source)
        : s_(std::string(bytes)), source_(source) {}

    // TextBlockError passes through unchanged so its message is not wrapped twice. Any other Error
    // is rethrown with the block name and the offset of the last record started.
    TextBlockContents Read() {
        TextBlockContents out;
        try {
            out.version = Signature();
            ReadDecorations(out);
            ReadGlyphs(out);
        } catch (const TextBlockError&) {
            throw;
        } catch (const Error& e) {
            Fail(e.what());
        }
        return out;
    }

  private:
    // offset_ is the start of the record being read, not the exact byte at fault.
    [[noreturn]] void Fail(const std::string& what) {
        throw TextBlockError(source_ + ": damaged text block at byte " + std::to_string(offset_) +
                             ": " + what);
    }
    int64_t Left() { return s_.Size() - s_.Position(); }

    int32_t Signature() {
        const std::string& b = s_.Bytes();
        // Without the signature the version is 0 and reading starts at byte 0, so the block begins
        // directly with the decoration count.
        if (b.size() < 9 || b.compare(0, 6, "TpWord") != 0) return 0;
        int32_t v = 0;
        for (size_t i = 6; i < 9; ++i) {
            if (b[i] < '0' || b[i] > '9') Fail("the version is not three digits");
            // Example: "TpWord102" builds 1, then 10, then 102.
            v = v * 10 + (b[i] - '0');
        }
        // Skips the six letters and the three digits.
        s_.SetPosition(9);
        return v;
    }

    size_t Count(int64_t min_record) {
        offset_ = s_.Position();
        const int32_t n = ReadInt32(s_);
        // Rejects a count that could not fit even if every record were the smallest size. With 380
        // bytes left and 38-byte records, at most 10 are allowed, so a damaged count cannot start
        // a huge loop.
        if (n < 0 || n > Left() / min_record)
            Fail("a count of " + std::to_string(n) + " is larger than the data");
        return static_cast<size_t>(n);
    }

    void ReadDecorations(TextBlockContents& out) {
        // From version 100 on, border width is 32 bits and shadow width and colour follow. Older
        // records keep one byte meaning bordered or not and get no shadow.
        const bool v100 = out.version >= 100;
        const size_t n = Count(v100 ? kMinDecoration : kMinOldDecoration);
        for (size_t i = 0; i < n; ++i) {
            offset_ = s_.Position();
            TDecorate d;
            d.ref_count = ReadInt32(s_);
            d.text_color = ReadInt32(s_);
            d.border_color = ReadInt32(s_);
            d.font_size = ReadInt32(s_);
            d.style = ReadByte(s_);
            d.no_break = ReadByte(s_) != 0;
            d.border_width = v100 ? ReadInt32(s_) : (ReadByte(s_) != 0 ? 1 : 0);
            d.font_name = ReadStr(s_);
            d.ruby = ReadStr(s_);
            d.shadow_width = v100 ? ReadInt32(s_) : 0;
            d.shadow_color = v100 ? ReadInt32(s_) : 0;
            out.decorations.Append(d);
        }
    }

    TDecorate* Decoration(TextBlockContents& out) {
        const int32_t i = ReadInt32(s_);
        // Checked against the decorations already read; all of them come before any glyph.
        if (i < 0 || i >= out.decorations.Count())
            Fail("decoration " + std::to_string(i) + " does not exist");
        return &out.decorations.At(i);
    }

    void ReadVar(TextBlockContents& out, TWdOpeVar& v) {
        v.deco = Decoration(out);
        // Wait and link exist only from version 101, one version later than the wider decoration
        // fields.
        if (out.version > 100) {
            v.wait = ReadInt32(s_);
            v.link = ReadStr(s_);
        }
        // Before 102 the expression is stored compiled and the parser reads it from the same
        // stream. The text is rebuilt from it; when that fails, a leading 0x01 marks that the text
        // holds the stored form instead.
        if (out.version < 102) {
            v.compiled = std::make_unique<script::TMivoParser>();
            v.compiled->LoadFromStream(s_);
            // Tells the writer to reuse this compiled form rather than compile the text again.
            v.stored = true;
            // The text captured values are kept under.
            if (auto text = script::DecompileExpression(*v.compiled))
                v.text = *text;
            else
                v.text = "\x01" + script::StoredForm(*v.compiled);
        } else {
            v.text = ReadStr(s_);
        }
    }

    void ReadGlyphs(TextBlockContents& out) {
        // Each glyph is at least its code byte, so the count is checked at one byte per glyph.
        const size_t n = Count(1);
        for (size_t i = 0; i < n; ++i) {
            offset_ = s_.Position();
            std::unique_ptr<TWdGlyph> g;
            // Bit 7 is ignored, so 0x81 reads as a character.
            const uint8_t code = ReadByte(s_) & 0x7F;
            switch (code) {
                case kCodeChar: {
                    std::string link = ReadStr(s_);
                    const int32_t wait = ReadInt32(s_);
                    // The code is stored low byte first: bytes 0x41 0x82 give code 0x8241.
                    const uint8_t lo = ReadByte(s_), hi = ReadByte(s_);
                    // Link and wait come before the code and the decoration index after it, the
                    // same order the writer uses.
                    auto c = std::make_unique<TWdChar>(static_cast<uint16_t>(hi << 8 | lo));
                    c->link = std::move(link);
                    c->wait = wait;
                    c->deco = Decoration(out);
                    g = std::move(c);
                    break;
                }
                case kCodeAlign:
                    g = std::make_unique<TWdOpeAlign>(ReadByte(s_));
                    break;
                case kCodeReturn:
                    g = std::make_unique<TWdOpeReturn>(ReadByte(s_) != 0);
                    break;
                case kCodeIndent:
                    g = std::make_unique<TWdOpeIndent>();
                    break;
                case kCodeUndent:
                    g = std::make_unique<TWdOpeUndent>();
                    break;
                case kCodeEvent: {
                    std::string value = ReadStr(s_);
                    // A leading 0x01 marks an end event and is stripped; an empty value is a plain
                    // event.
                    const bool end = !value.empty() && value[0] == '\x01';
                    if (end) value.erase(0, 1);
                    g = std::make_unique<TWdOpeEvent>(std::move(value), end);
                    break;
                }
                case kCodeVar:
                case kCodeHistChar: {
                    // Variables and history characters share one record layout; only the object
                    // made differs.
                    std::unique_ptr<TWdOpeVar> v = code == kCodeHistChar
                                                       ? std::make_unique<TWdOpeHistChar>()
                                                       : std::make_unique<TWdOpeVar>();
                    ReadVar(out, *v);
                    g = std::move(v);
                    break;
                }
                case kCodeImg: {
                    auto m = std::make_unique<TWdImg>();
                    m->link = ReadStr(s_);
                    m->wait = ReadInt32(s_);
                    m->source = ReadStr(s_);
                    m->valign = ReadByte(s_);
                    g = std::move(m);
                    break;
                }
                default:
                    // An unknown glyph: nothing more can be read.
                    return;
            }
            out.glyphs.push_back(std::move(g));
        }
    }

    TMemoryStream s_;
    const std::string& source_;
    int64_t offset_ = 0;
};

void PutCode(std::string& out, uint8_t code) {
    PutU8(out, code);
}

}  // namespace

TextBlockContents ReadTextBlock(std::string_view bytes, const std::string& source) {
    // The reader is a temporary, so source only needs to live for this call.
    return BlockReader(bytes, source).Read();
}

std::string WriteTextBlock(int32_t version, const TDecorateList& decorations,
                           const std::vector<std::unique_ptr<TWdGlyph>>& glyphs) {
    std::string out;
    if (version != 0) {
        char sig[16];
        // version % 1000 keeps three digits: 102 gives "TpWord102". Version 0 writes no signature
        // and so reads back as 0.
        std::snprintf(sig, sizeof sig, "TpWord%03d", static_cast<int>(version % 1000));
        out += sig;
    }
    const bool v100 = version >= 100;
    // Maps each decoration's address to its position, so glyphs that hold pointers can be written
    // as indices.
    std::unordered_map<const TDecorate*, int32_t> index;
    PutI32(out, decorations.Count());
    for (int i = 0; i < decorations.Count(); ++i) {
        const TDecorate& d = decorations.At(i);
        index[&d] = i;
        PutI32(out, d.ref_count);
        PutI32(out, d.text_color);
        PutI32(out, d.border_color);
        PutI32(out, d.font_size);
        PutU8(out, d.style);
        PutU8(out, d.no_break ? 1 : 0);
        if (v100)
            PutI32(out, d.border_width);
        else
            PutU8(out, d.border_width > 0 ? 1 : 0);
        PutStr(out, d.font_name);
        PutStr(out, d.ruby);
        if (v100) {
            PutI32(out, d.shadow_width);
            PutI32(out, d.shadow_color);
        }
    }
    auto deco = [&](const TWdGlyph& g) {
        auto it = index.find(g.deco);
        // A decoration not in the list, null included, is written as index -1.
        PutI32(out, it == index.end() ? -1 : it->second);
    };
    PutI32(out, static_cast<int32_t>(glyphs.size()));
    for (const auto& gp : glyphs) {
        const TWdGlyph& g = *gp;
        switch (g.type) {
            case WdType::Char: {
                const auto& c = static_cast<const TWdChar&>(g);
                PutCode(out, kCodeChar);
                PutStr(out, c.link);
                PutI32(out, c.wait);
                PutU8(out, static_cast<uint8_t>(c.code & 0xFF));
                // Low byte then high byte, the order the reader rebuilds.
                PutU8(out, static_cast<uint8_t>(c.code >> 8));
                deco(g);
                break;
            }
            case WdType::Align:
                PutCode(out, kCodeAlign);
                PutU8(out, static_cast<const TWdOpeAlign&>(g).align);
                break;
            case WdType::Return:
                PutCode(out, kCodeReturn);
                PutU8(out, static_cast<const TWdOpeReturn&>(g).clear ? 1 : 0);
                break;
            case WdType::Indent:
                PutCode(out, kCodeIndent);
                break;
            case WdType::Undent:
                PutCode(out, kCodeUndent);
                break;
            case WdType::Event: {
                const auto& e = static_cast<const TWdOpeEvent&>(g);
                PutCode(out, kCodeEvent);
                // An end event gets the 0x01 prefix that the reader strips.
                PutStr(out, e.end ? "\x01" + e.value : e.value);
                break;
            }
            case WdType::Var:
            case WdType::HistChar: {
                const auto& v = static_cast<const TWdOpeVar&>(g);
                PutCode(out, g.type == WdType::Var ? kCodeVar : kCodeHistChar);
                // Here the decoration index comes right after the code, while characters write it
                // last.
                deco(g);
                if (version > 100) {
                    PutI32(out, v.wait);
                    PutStr(out, v.link);
                }
                if (version < 102) {
                    script::TMivoParser compiled;
                    // A compiled form read from an old block is reused as it is; otherwise the
                    // text is compiled, and any compiler error is raised.
                    if (v.stored && v.compiled)
                        compiled.Assign(*v.compiled);
                    else
                        script::CompileInto(v.text, compiled);
                    // The stored form is appended without a length prefix.
                    out += script::StoredForm(compiled);
                } else {
                    PutStr(out, v.text);
                }
                break;
            }
            case WdType::Img: {
                const auto& m = static_cast<const TWdImg&>(g);
                PutCode(out, kCodeImg);
                PutStr(out, m.link);
                PutI32(out, m.wait);
                PutStr(out, m.source);
                PutU8(out, m.valign);
                break;
            }
            default:
                break;  // layout's own glyphs are never part of a text
        }
    }
    return out;
}

}  // namespace mivo
