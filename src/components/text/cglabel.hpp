#pragma once
// The picture caption: a text spelled with cells cut out of a picture (a
// bitmap font). The map text names the character of each cell, cell 0 first,
// row by row; a double-byte character counts as one. An animated picture
// changes every cell at once.
#include <string>
#include <vector>

#include "components/pictures/frame_player.hpp"
#include "components/pictures/image_list.hpp"
#include "components/world/mivo_control.hpp"

namespace mivo {

class TMivoCGLabel : public TMivoControl {
  public:
    explicit TMivoCGLabel(TMivoBaseList* owner) : TMivoControl(owner) {}
    ~TMivoCGLabel() override;

    int32_t GetCompoType() const override { return LT_CGLABEL; }

    // ---- fields, in the order of the saved record
    std::string Source, Text, MapText;
    int32_t GlyphWidth = 1, GlyphHeight = 1;  // the cell size, at least 1 × 1
    int32_t LineSpace = 0;
    bool Paused = false;
    uint8_t HAlign = 0;
    int32_t Alpha = 255;
    std::string OnIdle;
    // Per line of Text, the cell of each character (−1: the map lacks it).
    std::vector<std::vector<int32_t>> CellLines;

    std::string GetSource() const override { return Source; }
    void SetSource(const std::string& v) override;
    std::string GetText() const override { return Text; }
    void SetText(const std::string& v) override;
    std::string GetMapText() const override { return MapText; }
    void SetMapText(const std::string& v) override;
    int32_t GetGlyphWidth() const override { return GlyphWidth; }
    void SetGlyphWidth(int32_t v) override { ChangeCell(GlyphWidth, std::max(v, 1)); }
    int32_t GetGlyphHeight() const override { return GlyphHeight; }
    void SetGlyphHeight(int32_t v) override { ChangeCell(GlyphHeight, std::max(v, 1)); }
    int32_t GetLineSpace() const override { return LineSpace; }
    void SetLineSpace(int32_t v) override { ChangeCell(LineSpace, v); }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool v) override { Paused = v; }
    int32_t GetHAlign() const override { return HAlign; }
    void SetHAlign(int32_t v) override;
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t v) override;
    std::string GetOnIdle() const override { return OnIdle; }
    void SetOnIdle(const std::string& v) override { OnIdle = v; }
    // The size of the picture shown (0 without one).
    int32_t GetOrigWidth() const override;
    int32_t GetOrigHeight() const override;
    bool GetPlaying() const override { return !Paused && !GetAniPaused(); }

    // The picture of the frame shown, null without one.
    TCustomDIBX* GetImage() const override;

    bool Update() override;
    bool Animating() const override;
    void Draw(TCustomDIBX& surface) override;
    void ReleaseSurfaces() override;
    void RestoreSurfaces() override;
    void Destroying() override;

  protected:
    void SaveOwnFields(TStream& s) const override;
    void LoadOwnFields(TStream& s, int32_t version) override;

  private:
    void ChangeCell(int32_t& field, int32_t v);
    // CellLines from Text and MapText.
    void MapCells();
    // Width and height from the lines and the cell size.
    void Resize();
    void DrawCells(TCustomDIBX& s, TMivoImageData& frame);

    TMivoImageList frames_;
    TFramePlayer player_;
};

}  // namespace mivo
