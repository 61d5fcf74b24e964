/*
 * Draws a text with cells cut from a picture. MapCells turns Text into cell indices through
 * MapText, Resize sets the size from the line and character counts, and DrawCells blends each cell
 * from the frame the player currently shows. The frames come from the image cache through frames_;
 * Update advances player_ and invalidates when the frame changes. A Text change remaps and
 * resizes, while a MapText change only remaps, because the size depends only on how many
 * characters each line of Text has.
 */
#include "components/text/cglabel.hpp"

#include <algorithm>
#include <unordered_map>

#include "components/world/base_list.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/text/label.hpp"
#include "core/sjis.hpp"
#include "core/text_lines.hpp"
#include "data/streams.hpp"

namespace mivo {

TMivoCGLabel::~TMivoCGLabel() = default;

void TMivoCGLabel::Destroying() {
    // Frames are dropped here, while the control is going away.
    frames_.Clear();
}

// ---- properties ----------------------------------------------------------------------------

void TMivoCGLabel::SetSource(const std::string& v) {
    if (v == Source) return;
    Invalidate();
    Source = v;
    frames_.Clear();
    TVuskCollection* cache = Owner ? Owner->Host().Images() : nullptr;
    // Without an owner, a cache or a source name there are no frames; the player restarts either
    // way.
    if (cache && !v.empty()) frames_.Load(*cache, this, v, false);
    player_.Restart(frames_);
    Invalidate();
}

void TMivoCGLabel::SetText(const std::string& v) {
    if (v == Text) return;
    Text = v;
    MapCells();
    Resize();
    Invalidate();
}

void TMivoCGLabel::SetMapText(const std::string& v) {
    if (v == MapText) return;
    MapText = v;
    MapCells();
    Invalidate();
}

void TMivoCGLabel::ChangeCell(int32_t& field, int32_t v) {
    if (v == field) return;
    field = v;
    Resize();
    Invalidate();
}

void TMivoCGLabel::SetHAlign(int32_t v) {
    // The value is truncated to a byte, so 257 is stored as 1.
    const auto a = static_cast<uint8_t>(v);
    if (a == HAlign) return;
    HAlign = a;
    Invalidate();
}

void TMivoCGLabel::SetAlpha(int32_t v) {
    if (v == Alpha) return;
    Alpha = v;
    Invalidate();
}

TCustomDIBX* TMivoCGLabel::GetImage() const {
    // Current takes a non-const list, hence the const_cast in this const getter.
    TMivoImageData* f = player_.Current(const_cast<TMivoImageList&>(frames_));
    return f ? f->Picture() : nullptr;
}

int32_t TMivoCGLabel::GetOrigWidth() const {
    TCustomDIBX* p = GetImage();
    return p ? p->GetWidth() : 0;
}

int32_t TMivoCGLabel::GetOrigHeight() const {
    TCustomDIBX* p = GetImage();
    return p ? p->GetHeight() : 0;
}

// ---- cells and size ------------------------------------------------------------------------

void TMivoCGLabel::MapCells() {
    // The first cell of each character of the map, counted in characters.
    std::unordered_map<uint16_t, int32_t> cell_of;
    // n counts characters, not bytes, so a double-byte character advances it by one.
    int32_t n = 0;
    for (size_t i = 0; i < MapText.size(); i += sjis::CharLen(MapText, i), ++n)
        cell_of.emplace(sjis::CodeAt(MapText, i), n);
    CellLines.clear();
    for (const std::string& line : SplitLines(Text)) {
        std::vector<int32_t>& cells = CellLines.emplace_back();
        for (size_t i = 0; i < line.size(); i += sjis::CharLen(line, i)) {
            auto it = cell_of.find(sjis::CodeAt(line, i));
            // An unknown character gets −1; it draws nothing but still takes a cell's width.
            cells.push_back(it == cell_of.end() ? -1 : it->second);
        }
    }
}

void TMivoCGLabel::Resize() {
    size_t longest = 0;
    for (const auto& cells : CellLines) longest = std::max(longest, cells.size());
    const int64_t lines = int64_t(CellLines.size());
    const int64_t w = int64_t(longest) * GlyphWidth;
    // Three lines of 16-pixel cells with LineSpace 4 give 3·16 + 2·4 = 56; a negative LineSpace
    // can make this negative, and only the int32 range is enforced.
    const int64_t h = lines * GlyphHeight + (lines >= 2 ? (lines - 1) * LineSpace : 0);
    SetBounds(Left, Top, int32_t(std::clamp<int64_t>(w, 0, INT32_MAX)),
              int32_t(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX)));
}

// ---- frames --------------------------------------------------------------------------------

bool TMivoCGLabel::Update() {
    if (TMivoControl::Update()) return true;
    // The step uses the host's last frame time, or 16 ms without an owner; Invalidate runs only
    // when Step reports a change.
    if (!GetAniPaused() && player_.Step(frames_, Owner ? Owner->Host().LastFrame() : 16))
        Invalidate();
    return false;
}

bool TMivoCGLabel::Animating() const {
    if (TMivoControl::Animating()) return true;
    // Only a visible, unpaused picture with more than one frame outside the cabinet keeps
    // animating.
    return frames_.Count() > 1 && Visible && !GetAniPaused() && !IsInCabinet();
}

void TMivoCGLabel::ReleaseSurfaces() {
    frames_.DropFrames();
    TMivoControl::ReleaseSurfaces();
}

void TMivoCGLabel::RestoreSurfaces() {
    frames_.Rebuild();
    // If the rebuilt list is shorter, the old index may point past its end, so playback restarts.
    if (player_.Index >= frames_.Count()) player_.Restart(frames_);
    Invalidate();
    TMivoControl::RestoreSurfaces();
}

// ---- drawing -------------------------------------------------------------------------------

void TMivoCGLabel::Draw(TCustomDIBX& surface) {
    TMivoImageData* frame = player_.Current(frames_);
    // With a zero size or no frame, neither the cells nor the children are drawn.
    if (Width == 0 || Height == 0 || !frame) return;
    TCustomDIBX* pic = frame->Picture();
    if (Alpha > 0) {
        // Alpha 0 skips the cells but still draws the children; a picture narrower than one cell
        // draws no cells.
        if (!pic || pic->GetWidth() < GlyphWidth) return;
        DrawCells(surface, *frame);
    }
    DrawChildren(surface);
}

void TMivoCGLabel::DrawCells(TCustomDIBX& s, TMivoImageData& frame) {
    TCustomDIBX& pic = *frame.Picture();
    TCustomDIBX* mask = frame.Mask();
    // A mask whose size differs from the picture's is ignored.
    if (mask && (mask->GetWidth() != pic.GetWidth() || mask->GetHeight() != pic.GetHeight()))
        mask = nullptr;
    const int64_t columns = pic.GetWidth() / GlyphWidth;
    // A 100 × 40 picture with 16 × 16 cells has 6 columns, 2 rows and 12 cells; indices of 12 or
    // more are skipped.
    const int64_t cells = (pic.GetHeight() / GlyphHeight) * columns;
    const int blend = std::min(Alpha, 511);
    const TRect area = s.DrawingArea();
    const int64_t left = GetScreenLeft();
    int64_t y = GetScreenTop();
    for (const auto& line : CellLines) {
        // Lines below the drawing area end the loop; lines above it are skipped but still advance
        // y.
        if (y >= area.bottom) break;
        if (y + GlyphHeight > area.top) {
            const int64_t used = int64_t(line.size()) * GlyphWidth;
            // Centring puts a 3-cell line of 16-pixel cells (48 pixels) in a 100-wide label at
            // left + 26.
            int64_t x = HAlign == HA_CENTER  ? left + (Width - used) / 2
                        : HAlign == HA_RIGHT ? left + Width - used
                                             : left;
            for (int32_t c : line) {
                if (x >= area.right) break;
                if (c >= 0 && c < cells && x + GlyphWidth > area.left) {
                    const TRect src =
                        MakeRect(int32_t(c % columns * GlyphWidth),
                                 int32_t(c / columns * GlyphHeight), GlyphWidth, GlyphHeight);
                    DrawBlended(s, int32_t(x), int32_t(y), blend, pic, mask, src, false, false);
                }
                x += GlyphWidth;
            }
        }
        y += int64_t(GlyphHeight) + LineSpace;
    }
}

// ---- record --------------------------------------------------------------------------------

void TMivoCGLabel::SaveOwnFields(TStream& s) const {
    // The order written here must match the order LoadOwnFields reads.
    WriteStr(s, Source);
    WriteStr(s, Text);
    WriteStr(s, MapText);
    WriteInt32(s, GlyphWidth);
    WriteInt32(s, GlyphHeight);
    WriteInt32(s, LineSpace);
    WriteBool(s, Paused);
    WriteByte(s, HAlign);
    WriteInt32(s, Alpha);
    WriteStr(s, OnIdle);
}

void TMivoCGLabel::LoadOwnFields(TStream& s, int32_t version) {
    std::string source = ReadStr(s);
    // Clearing Source first keeps SetSource from skipping a name equal to the current one, so the
    // frames are always loaded.
    Source.clear();
    SetSource(source);
    Text = ReadStr(s);
    MapText = ReadStr(s);
    // A cell size of at least 1 keeps the divisions in DrawCells from dividing by zero.
    GlyphWidth = std::max(ReadInt32(s), 1);
    GlyphHeight = std::max(ReadInt32(s), 1);
    LineSpace = ReadInt32(s);
    Paused = ReadBool(s);
    HAlign = ReadByte(s);
    Alpha = ReadInt32(s);
    // OnIdle is in records only from version 125 on.
    if (version > 124) OnIdle = ReadStr(s);
    // CellLines and the size are not saved, so they are rebuilt from the fields just read.
    MapCells();
    Resize();
}

}  // namespace mivo
