/*
 * Tests, rasterises and stores the named regions of a map image. Bounds gives the exclusive box
 * that Contains and ForEachSpan clip against. Rectangles and ellipses use inclusive Left..Right
 * and Top..Bottom, while polygons are filled by the nonzero winding of their edges, sampled at
 * pixel centres through Crossings. ReadMapRegions and WriteMapRegions share one binary layout, and
 * MapRegionsToText and MapRegionsFromText share one text form, where "polygon:K" keeps a kind byte
 * other than 2.
 */
#include "data/map_regions.hpp"

#include <algorithm>
#include <cmath>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "core/source_text.hpp"

namespace mivo {

namespace {

// The smallest region: a name's count, a kind and a polygon's point count.
constexpr size_t kMinRegionBytes = 4 + 1 + 4;

// This keeps Right + 1 from overflowing: a right edge of INT32_MAX stays INT32_MAX.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// x is where an edge meets the row; dir is +1 for an edge running towards larger Y and -1 for one
// running back.
struct Crossing {
    double x;
    int dir;
};

// Where the row's pixel centres cross the polygon's edges.
void Crossings(const std::vector<TMapPoint>& pts, double yc, std::vector<Crossing>& out) {
    out.clear();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const TMapPoint& a = pts[i];
        // The modulo joins the last point back to the first, closing the polygon.
        const TMapPoint& b = pts[(i + 1) % n];
        if (a.Y == b.Y) continue;
        const double y0 = a.Y, y1 = b.Y;
        // Each edge covers the half-open span [lower Y, upper Y). A vertex shared by two edges is
        // therefore counted once, and a row at exactly the lower Y is counted while one at the
        // upper Y is not.
        if (!((y0 <= yc && yc < y1) || (y1 <= yc && yc < y0))) continue;
        const double x = a.X + (yc - y0) * (double(b.X) - a.X) / (y1 - y0);
        out.push_back({x, y1 > y0 ? 1 : -1});
    }
    std::sort(out.begin(), out.end(),
              [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
}

}  // namespace

// A rectangle or ellipse with Right < Left or Bottom < Top gives a default TRect. Otherwise the
// inclusive edges become exclusive: Left 2 and Right 5 give [2, 6). A polygon's box runs from its
// smallest point to its largest point plus one.
TRect TMapRegion::Bounds() const {
    if (!IsPolygon()) {
        if (Right < Left || Bottom < Top) return TRect{};
        return TRect{Left, Top, Clamp32(int64_t(Right) + 1), Clamp32(int64_t(Bottom) + 1)};
    }
    if (Points.empty()) return TRect{};
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const TMapPoint& p : Points) {
        l = std::min(l, p.X), t = std::min(t, p.Y);
        r = std::max(r, p.X), b = std::max(b, p.Y);
    }
    return TRect{l, t, Clamp32(int64_t(r) + 1), Clamp32(int64_t(b) + 1)};
}

bool TMapRegion::Contains(int32_t x, int32_t y) const {
    const TRect b = Bounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
    const double xc = x + 0.5, yc = y + 0.5;
    // Inside the bounds, every pixel of a rectangle is inside.
    if (Kind == MR_RECT) return true;
    if (Kind == MR_ELLIPSE) {
        // Centre and radii come from the inclusive edges. For example, Left 0 and Right 9 give cx
        // 5 and rx 5, so pixel 0 (centre 0.5) has dx -0.9.
        const double cx = (double(Left) + Right + 1) / 2, cy = (double(Top) + Bottom + 1) / 2;
        const double rx = (double(Right) - Left + 1) / 2, ry = (double(Bottom) - Top + 1) / 2;
        const double dx = (xc - cx) / rx, dy = (yc - cy) / ry;
        return dx * dx + dy * dy <= 1;
    }
    // The winding rule: inside where the edges around the point do not cancel.
    std::vector<Crossing> c;
    Crossings(Points, yc, c);
    int winding = 0;
    // The crossings are sorted, so the scan stops at the first one right of the centre; the sum of
    // the rest is the winding number.
    for (const Crossing& k : c) {
        if (k.x > xc) break;
        winding += k.dir;
    }
    return winding != 0;
}

void TMapRegion::ForEachSpan(int32_t width, int32_t height,
                             const std::function<void(int32_t, int32_t, int32_t)>& span) const {
    // Every span is clipped to both the region's bounds and the image.
    const TRect b = Intersect(Bounds(), TRect{0, 0, width, height});
    if (b.IsEmpty()) return;
    auto emit = [&](int32_t y, double from, double to) {
        // Pixels whose centres lie in [from, to).
        const int64_t x0 = std::max<int64_t>(b.left, int64_t(std::ceil(from - 0.5)));
        const int64_t x1 = std::min<int64_t>(b.right, int64_t(std::ceil(to - 0.5)));
        if (x0 < x1) span(y, int32_t(x0), int32_t(x1));
    };
    if (Kind == MR_RECT) {
        for (int32_t y = b.top; y < b.bottom; ++y) span(y, b.left, b.right);
        return;
    }
    if (Kind == MR_ELLIPSE) {
        const double cx = (double(Left) + Right + 1) / 2, cy = (double(Top) + Bottom + 1) / 2;
        const double rx = (double(Right) - Left + 1) / 2, ry = (double(Bottom) - Top + 1) / 2;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const double dy = (y + 0.5 - cy) / ry;
            // This row's centre lies above or below the ellipse.
            if (dy * dy > 1) continue;
            const double half = rx * std::sqrt(1 - dy * dy);
            // Centres with (x + 0.5 - cx) in [-half, half].
            const int64_t x0 = std::max<int64_t>(b.left, int64_t(std::ceil(cx - half - 0.5)));
            // The inclusive right end gets + 1. With cx 5 and half 4.5, x0 = 0 and x1 = 10; this
            // matches the <= test in Contains.
            const int64_t x1 = std::min<int64_t>(b.right, int64_t(std::floor(cx + half - 0.5)) + 1);
            if (x0 < x1) span(y, int32_t(x0), int32_t(x1));
        }
        return;
    }
    // The crossing buffer is reused across rows to save allocations.
    std::vector<Crossing> c;
    for (int32_t y = b.top; y < b.bottom; ++y) {
        Crossings(Points, y + 0.5, c);
        int winding = 0;
        double start = 0;
        for (const Crossing& k : c) {
            const int before = winding;
            winding += k.dir;
            // A span opens where the winding leaves zero and closes where it returns to zero.
            // Spans within a row therefore never overlap, and overlapping loops of the same
            // direction merge into one span.
            if (before == 0 && winding != 0) start = k.x;
            if (before != 0 && winding == 0) emit(y, start, k.x);
        }
    }
}

std::vector<TMapRegion> ReadMapRegions(std::string_view bytes, const std::string& name) {
    ByteReader in(bytes.data(), bytes.size(), name);
    // The minimum size of a region is passed along with the count; the reserve below happens only
    // after Count has accepted the number.
    const size_t count = in.Count(in.I32(), kMinRegionBytes, "region count");
    std::vector<TMapRegion> regions;
    regions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TMapRegion r;
        const int32_t n = in.I32();
        // A negative length is refused here before the cast to size_t would turn it into a huge
        // size.
        if (n < 0) in.Fail("region " + std::to_string(i) + " has a name of negative length");
        r.Name = in.Bytes(size_t(n), "region name");
        r.Kind = in.U8();
        // The kind byte picks the layout: 0 and 1 read four edges, and any other value reads
        // points.
        if (!r.IsPolygon()) {
            r.Left = in.I32(), r.Top = in.I32(), r.Right = in.I32(), r.Bottom = in.I32();
        } else {
            // Each point takes two int32 values, 8 bytes.
            const size_t points = in.Count(in.I32(), 8, "polygon point count");
            r.Points.resize(points);
            for (TMapPoint& p : r.Points) p.X = in.I32(), p.Y = in.I32();
        }
        regions.push_back(std::move(r));
    }
    return regions;
}

std::string WriteMapRegions(const std::vector<TMapRegion>& regions) {
    std::string out;
    // The counts are narrowed to int32 to match the layout that ReadMapRegions expects.
    PutI32(out, static_cast<int32_t>(regions.size()));
    for (const TMapRegion& r : regions) {
        PutStr(out, r.Name);
        PutU8(out, r.Kind);
        if (!r.IsPolygon()) {
            for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) PutI32(out, v);
        } else {
            PutI32(out, static_cast<int32_t>(r.Points.size()));
            for (const TMapPoint& p : r.Points) PutI32(out, p.X), PutI32(out, p.Y);
        }
    }
    return out;
}

std::string MapRegionsToText(const std::vector<TMapRegion>& regions) {
    std::string out =
        "# Regions of a map image, in the order they are tried; `mivotool map build` makes the "
        "file.\n";
    for (const TMapRegion& r : regions) {
        if (r.Kind == MR_RECT || r.Kind == MR_ELLIPSE) {
            out += std::string(r.Kind == MR_RECT ? "rect " : "ellipse ") + QuoteGameString(r.Name);
            for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) out += " " + std::to_string(v);
        } else {
            // Kind 2 is written as plain "polygon"; any other polygon kind is written as
            // "polygon:K" so that the text keeps its byte.
            out += (r.Kind == MR_POLYGON ? std::string("polygon ")
                                         : "polygon:" + std::to_string(r.Kind) + " ") +
                   QuoteGameString(r.Name);
            for (const TMapPoint& p : r.Points)
                out += " " + std::to_string(p.X) + " " + std::to_string(p.Y);
        }
        out += "\n";
    }
    return out;
}

std::vector<TMapRegion> MapRegionsFromText(std::string_view text, const std::string& name) {
    std::vector<TMapRegion> regions;
    int line_no = 0;
    size_t pos = 0;
    // Using <= reads a last line that has no '\n'; text ending in '\n' yields one extra empty
    // line, which is skipped. Line numbers start at 1.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        const std::string where = name + ":" + std::to_string(line_no);
        std::vector<std::string> w = SplitSourceLine(line, where);
        if (w.empty()) continue;
        if (w.size() < 2 || w[1].empty() || w[1][0] != '"')
            throw FormatError(where + ": a region is KIND \"NAME\" and its numbers");
        TMapRegion r;
        r.Name = UnquoteGameString(w[1], where);
        std::vector<int32_t> nums;
        for (size_t i = 2; i < w.size(); ++i) {
            char* e = nullptr;
            // Empty words, trailing characters (as in "12px") and values outside int32 are
            // refused.
            const long long v = std::strtoll(w[i].c_str(), &e, 10);
            if (w[i].empty() || *e || v < INT32_MIN || v > INT32_MAX)
                throw FormatError(where + ": " + w[i] + " is not a 32-bit integer");
            nums.push_back(int32_t(v));
        }
        const std::string& kind = w[0];
        if (kind == "rect" || kind == "ellipse") {
            if (nums.size() != 4)
                throw FormatError(where + ": a " + kind + " takes left, top, right and bottom");
            r.Kind = kind == "rect" ? MR_RECT : MR_ELLIPSE;
            r.Left = nums[0], r.Top = nums[1], r.Right = nums[2], r.Bottom = nums[3];
        } else if (kind == "polygon" || kind.compare(0, 8, "polygon:") == 0) {
            r.Kind = MR_POLYGON;
            if (kind.size() > 8) {
                // K is checked by printing it back, so "polygon:02" and "polygon:3x" are refused.
                // Kinds 0 and 1 are also refused, because they would read back as a rectangle or
                // an ellipse.
                const int k = std::atoi(kind.c_str() + 8);
                if (k < 2 || k > 255 || std::to_string(k) != kind.substr(8))
                    throw FormatError(where + ": polygon:K takes a kind byte from 2 to 255");
                r.Kind = uint8_t(k);
            }
            // Zero numbers are allowed and give a polygon with no points, whose bounds are empty.
            if (nums.size() % 2) throw FormatError(where + ": a polygon's numbers come in pairs");
            for (size_t i = 0; i < nums.size(); i += 2) r.Points.push_back({nums[i], nums[i + 1]});
        } else {
            throw FormatError(where + ": no region kind is called " + kind +
                              " (rect, ellipse or polygon)");
        }
        regions.push_back(std::move(r));
    }
    return regions;
}

}  // namespace mivo
