#pragma once
// The pixel fonts a game ships: one TPixelFontSection per loaded ".zft"
// file, found by face, size and the bold and italic bits. Only the index is
// kept in memory; pictures are read from the open file when asked for.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash_collection.hpp"
#include "data/streams.hpp"
#include "graphics/dibx.hpp"
#include "text/zft_format.hpp"

namespace mivo {

class TPixelFontSection : public THashItem {
public:
    // Reads and checks the index; raises a FormatError naming shown_name.
    TPixelFontSection(std::unique_ptr<TStream> file, std::string file_name, const std::string& shown_name);

    const std::string& FileName() const { return file_name_; }
    const ZftHeader& Header() const { return header_; }
    int32_t GlyphCount() const { return int32_t(glyphs_.size()); }
    // The record of a character, null when the font lacks it.
    const ZftGlyphRecord* Find(uint16_t code) const;
    // The character's picture into `surface` (8 bits, top row first);
    // false when the font lacks it or the file no longer holds it.
    bool LoadGlyph(uint16_t code, TDIBX& surface, ZftGlyphRecord& record);
    // Every character code the font holds, in glyph order.
    const std::vector<uint16_t>& Codes() const { return codes_; }

    // "face_size_bold_italic", the name sections are found by.
    static std::string Key(std::string_view face, int32_t size, bool bold, bool italic);

private:
    std::unique_ptr<TStream> file_;
    std::string file_name_;
    ZftHeader header_;
    std::vector<uint16_t> map_;  // code → glyph index, kZftNoGlyph for none
    std::vector<uint16_t> codes_;
    std::vector<ZftGlyphRecord> glyphs_;
    int64_t data_start_ = 0;
    std::vector<uint8_t> rows_;  // scratch for one picture
};

class TPixelFontManager {
public:
    // Loads a pixel-font file. Null when a section of that file name
    // (without regard to case) or of the same face, size, bold and italic
    // bits is loaded already; the caller then deletes its working file. A
    // damaged file raises a FormatError whose text is shown_name (the file
    // name when empty), CR LF and what is wrong.
    TPixelFontSection* AddFontFile(const std::string& file_name, std::string_view shown_name = {});
    // The same from a stream the section keeps.
    TPixelFontSection* AddFontStream(std::unique_ptr<TStream> file, const std::string& file_name,
                                     std::string_view shown_name = {});

    // The section serving (face, size, style); underline and strike-out bits play no part.
    TPixelFontSection* FindSection(std::string_view face, int32_t size, uint8_t style) const;
    // Fills `surface` with the character's picture; returns the record and the font's metrics.
    bool LoadGlyph(std::string_view face, int32_t size, uint8_t style, uint16_t code, TDIBX& surface,
                   ZftGlyphRecord& record, ZftMetrics& metrics);
    bool GetGlyphInfo(std::string_view face, int32_t size, uint8_t style, uint16_t code, ZftGlyphRecord& record,
                      ZftMetrics& metrics) const;

    int Count() const { return sections_.Count(); }
    TPixelFontSection& Section(int i) const { return sections_[i]; }

private:
    bool HasFile(std::string_view file_name) const;

    THashCollection<TPixelFontSection> sections_;
};

}  // namespace mivo
