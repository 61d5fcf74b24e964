#pragma once
// Painting a glyph's coverage picture (8 bits: 0 no ink, 255 full ink) into
// the pair of surfaces that text is rendered to before it reaches the
// screen: a colour surface and an 8-bit alpha surface. The text engine and
// the labels paint the pair later with a mask or colour-mask copy, so these
// rules decide both the colours and how opaque every pixel ends up.
//
// The picture is placed with its top-left pixel at (x, y). Each operation is
// cut to the drawing area of the surface it writes (the ones writing both,
// to the colour surface's, and to the alpha surface's bounds); colours are
// native pixel values and are written only to 15-, 16- and 32-bit colour
// surfaces, alpha only to 8-bit alpha surfaces.
#include <cstdint>

#include "graphics/dibx.hpp"

namespace mivo {

// colour := k where the coverage is not 0.
void CoverageInk(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k);
// alpha := max(alpha, coverage).
void CoverageMaxAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov);
// alpha := 255 where the coverage is not 0.
void CoverageSolidAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov);
// alpha := coverage over the picture's whole rectangle.
void CoverageCopyAlpha(TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov);
// Anti-aliased edge between the ink and the border colour: full coverage
// writes `text`, partial coverage mixes text over border by the coverage.
void CoverageBlend(TCustomDIBX& colour, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t text, uint32_t border);
// Ink laid over what is there: full coverage writes k and alpha 255; partial
// coverage raises alpha by cov × (255 − alpha) / 255 and mixes k into the
// colour by the share the new ink has of the new alpha.
void CoverageOver(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k);
// A border: every inked pixel laid Over (in k, with its coverage) at each
// offset of the (2·radius + 1)² square around it except its own place, in
// reading order of the picture and of the offsets.
void CoverageSpread(TCustomDIBX& colour, TCustomDIBX& alpha, int32_t x, int32_t y, TCustomDIBX& cov, uint32_t k,
                    int radius);

// Whether a surface receives colours from the operations above.
bool TakesGlyphColour(const TCustomDIBX& colour);

}  // namespace mivo
