/*
 * Keeps loaded pixel-font files as sections. Each TPixelFontSection reads its index once when it
 * is built, makes a table from every character code to a glyph index, and later reads a glyph's
 * rows from its own stream only when asked. TPixelFontManager keeps the sections in a hash
 * collection keyed by face, size, bold and italic. It refuses a second file with the same name or
 * the same key, and it sends glyph requests to a section by that key. Each section reuses one
 * scratch buffer across its picture loads.
 */
#include "text/packfonts.hpp"

#include <cstdio>
#include <cstring>

#include "core/sjis.hpp"

namespace mivo {

// --- TPixelFontSection ----------------------------------------------------------------

TPixelFontSection::TPixelFontSection(std::unique_ptr<TStream> file, std::string file_name,
                                     const std::string& shown_name)
    : file_(std::move(file)), file_name_(std::move(file_name)) {
    ZftIndex ix = ReadZftIndex(*file_, shown_name);
    header_ = std::move(ix.header);
    codes_ = std::move(ix.codes);
    glyphs_ = std::move(ix.glyphs);
    data_start_ = ix.data_start;
    // When a code occurs twice the later glyph wins.
    map_.assign(0x10000, kZftNoGlyph);
    // codes_ and glyphs_ share one order, so index a names both the code and its record.
    for (size_t a = 0; a < codes_.size(); ++a) map_[codes_[a]] = uint16_t(a);
}

// Example: face "Gothic", size 16, bold, not italic gives "Gothic_16_1_0". The manager builds this
// same string when adding and when finding, so both must stay in step.
std::string TPixelFontSection::Key(std::string_view face, int32_t size, bool bold, bool italic) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "_%d_%d_%d", int(size), bold ? 1 : 0, italic ? 1 : 0);
    return std::string(face) + tail;
}

const ZftGlyphRecord* TPixelFontSection::Find(uint16_t code) const {
    const uint16_t a = map_[code];
    return a == kZftNoGlyph ? nullptr : &glyphs_[a];
}

bool TPixelFontSection::LoadGlyph(uint16_t code, TDIBX& surface, ZftGlyphRecord& record) {
    const ZftGlyphRecord* g = Find(code);
    if (!g) return false;
    // Each stored row is row bytes long, but only width bytes of it are copied into the surface
    // below.
    const size_t row = g->RowBytes();
    const size_t bytes = row * g->height;
    if (bytes > 0) {
        // The index was checked against the file; a file cut short since
        // then only loses its glyphs.
        rows_.resize(bytes);
        // Record offsets are counted from data_start_, taken from the index.
        file_->SetPosition(data_start_ + g->offset);
        if (file_->Read(rows_.data(), int64_t(bytes)) != int64_t(bytes)) return false;
    }
    // The record is copied only after the read succeeds, so a failed load leaves the caller's
    // record and surface untouched.
    record = *g;
    surface.SetSize(g->width, g->height, 8);
    // Stored bottom row first.
    for (int32_t y = 0; bytes > 0 && y < g->height; ++y)
        std::memcpy(surface.Lock(0, y), rows_.data() + size_t(g->height - 1 - y) * row, g->width);
    return true;
}

// --- TPixelFontManager ----------------------------------------------------------------

bool TPixelFontManager::HasFile(std::string_view file_name) const {
    // A linear scan with sjis::SameText, because the collection is keyed by font key and not by
    // file name.
    for (int i = 0; i < sections_.Count(); ++i)
        if (sjis::SameText(sections_[i].FileName(), file_name)) return true;
    return false;
}

TPixelFontSection* TPixelFontManager::AddFontFile(const std::string& file_name, std::string_view shown_name) {
    // Checked before opening, so a duplicate file is never opened. AddFontStream checks again for
    // callers that come straight to it.
    if (HasFile(file_name)) return nullptr;
    return AddFontStream(std::make_unique<TFileStream>(file_name, TFileStream::OpenRead), file_name, shown_name);
}

TPixelFontSection* TPixelFontManager::AddFontStream(std::unique_ptr<TStream> file, const std::string& file_name,
                                                    std::string_view shown_name) {
    if (HasFile(file_name)) return nullptr;
    auto section = std::make_unique<TPixelFontSection>(std::move(file), file_name,
                                                       shown_name.empty() ? file_name : std::string(shown_name));
    const ZftHeader& h = section->Header();
    std::string key = TPixelFontSection::Key(h.face, h.size, h.Bold(), h.Italic());
    // A duplicate key is found only after parsing; the unused section and its stream are released
    // on return.
    if (sections_.Find(key)) return nullptr;
    return &sections_.Add(std::move(section), std::move(key));
}

TPixelFontSection* TPixelFontManager::FindSection(std::string_view face, int32_t size, uint8_t style) const {
    if (sections_.Count() == 0) return nullptr;
    // Only bits 0 and 1 of style count, so style 5 finds the bold, non-italic section.
    return sections_.Find(TPixelFontSection::Key(face, size, (style & 1) != 0, (style & 2) != 0));
}

bool TPixelFontManager::LoadGlyph(std::string_view face, int32_t size, uint8_t style, uint16_t code, TDIBX& surface,
                                  ZftGlyphRecord& record, ZftMetrics& metrics) {
    TPixelFontSection* s = FindSection(face, size, style);
    if (!s || !s->LoadGlyph(code, surface, record)) return false;
    metrics = s->Header().metrics;
    return true;
}

bool TPixelFontManager::GetGlyphInfo(std::string_view face, int32_t size, uint8_t style, uint16_t code,
                                     ZftGlyphRecord& record, ZftMetrics& metrics) const {
    const TPixelFontSection* s = FindSection(face, size, style);
    const ZftGlyphRecord* g = s ? s->Find(code) : nullptr;
    if (!g) return false;
    record = *g;
    metrics = s->Header().metrics;
    return true;
}

}  // namespace mivo
