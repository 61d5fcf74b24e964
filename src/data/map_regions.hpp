#pragma once
// The named regions of a map image (a picture whose places answer clicks):
// rectangles, ellipses and polygons, in file order. A region file holds an
// int32 count, then per region its name (int32 length and bytes), a kind
// byte and, for a rectangle (0) or an ellipse (1), left, top, right and
// bottom (int32, right and bottom inside the region); for any other kind a
// polygon: an int32 point count and that many points (two int32 each),
// filled by the winding rule.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/rect.hpp"

namespace mivo {

enum MapRegionKind : uint8_t { MR_RECT = 0, MR_ELLIPSE = 1, MR_POLYGON = 2 };

struct TMapPoint {
    int32_t X = 0, Y = 0;
};

struct TMapRegion {
    std::string Name;        // CP932
    uint8_t Kind = MR_RECT;  // as stored: 0, 1, or any other value for a polygon
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // rectangles and ellipses
    std::vector<TMapPoint> Points;                     // polygons

    bool IsPolygon() const { return Kind != MR_RECT && Kind != MR_ELLIPSE; }
    // The pixels the region may cover (right and bottom exclusive).
    TRect Bounds() const;
    // Whether pixel (x, y) lies in the region.
    bool Contains(int32_t x, int32_t y) const;
    // Every run of pixels of the region inside [0, width) × [0, height),
    // row by row: span(y, x0, x1) covers x0 ≤ x < x1.
    void ForEachSpan(int32_t width, int32_t height,
                     const std::function<void(int32_t y, int32_t x0, int32_t x1)>& span) const;
};

// A damaged file (cut short, negative or absurd counts) raises a FormatError
// naming `name` and what is wrong.
std::vector<TMapRegion> ReadMapRegions(std::string_view bytes, const std::string& name);
std::string WriteMapRegions(const std::vector<TMapRegion>& regions);

// The readable text form, one region a line:
//   rect "name" LEFT TOP RIGHT BOTTOM
//   ellipse "name" LEFT TOP RIGHT BOTTOM
//   polygon "name" X Y X Y ...      (kind 2; "polygon:K" keeps another kind byte)
std::string MapRegionsToText(const std::vector<TMapRegion>& regions);
std::vector<TMapRegion> MapRegionsFromText(std::string_view text, const std::string& name);

}  // namespace mivo
