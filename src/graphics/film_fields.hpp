/*
 * Lists, as templates over a visitor, the exact order in which a track's fields appear in a film
 * record, so that reading, writing and the text form cannot drift apart. VisitTrack visits the
 * common header, then picks a layout by the track's kind. The smaller Visit functions are shared
 * pieces such as positions, sizes, clips and blur. Version numbers switch fields on or off, so a
 * record can only be walked with the version it was written with. The visitor receives pointers
 * into the track and reads or writes through them.
 */
#pragma once
// The one description of a film's fields, in file order with their version
// gates, walked by the reader, the writer and the text form. A visitor has:
//   Ints(name, {int32_t*...}), Bytes(name, {uint8_t*...}),
//   Words(name, {uint8_t*...}, words), Colours(name, {int32_t*...}),
//   Floats(name, {double*...}), Str(name, std::string&)
// Each call is one line of the text form holding the values in file order.
#include <initializer_list>
#include <span>

#include "graphics/film_file.hpp"

namespace mivo::film_fields {

// Motion types by name: linear, accelerating, decelerating.
inline constexpr const char* kMotionWordList[] = {"normal", "inc", "dec"};
// A motion byte n is shown as kMotionWordList[n] in the text form. The binary reader and writer
// take the list but do not use it.
inline constexpr std::span<const char* const> kMotionWords{kMotionWordList};

// The labels are parameters so the same layout serves Clip and the tile's Clip2. Each rectangle is
// position x and y, then size x and y.
template <class V>
void VisitClip(V& v, TFilmClip& c, const char* start, const char* end, const char* motion) {
    v.Ints(start, {&c.StartPos.X, &c.StartPos.Y, &c.StartSize.X, &c.StartSize.Y});
    v.Ints(end, {&c.EndPos.X, &c.EndPos.Y, &c.EndSize.X, &c.EndSize.Y});
    v.Words(motion, {&c.XType, &c.YType}, kMotionWords);
}

template <class V>
void VisitBlur(V& v, TFilmBlur& b) {
    v.Ints("blur.start", {&b.StartSpan, &b.StartDelay});
    v.Ints("blur.end", {&b.EndSpan, &b.EndDelay});
}

template <class V>
void VisitPosition(V& v, TFilmTrack& t) {
    v.Ints("position.start", {&t.StartPos.X, &t.StartPos.Y});
    v.Ints("position.end", {&t.EndPos.X, &t.EndPos.Y});
    v.Words("position.motion", {&t.XType, &t.YType}, kMotionWords);
}

template <class V>
void VisitSize(V& v, TFilmTrack& t) {
    v.Ints("size.start", {&t.StartWidth, &t.StartHeight});
    v.Ints("size.end", {&t.EndWidth, &t.EndHeight});
}

// The picture record without its source (pictures, tiles and captions).
template <class V>
void VisitPictureCore(V& v, TFilmTrack& t, int version) {
    // The order of calls here is the file order; moving a line changes the binary layout of
    // images, tiles and labels alike.
    v.Ints("anchor", {&t.Anchor.X, &t.Anchor.Y});
    VisitPosition(v, t);
    v.Ints("angle", {&t.StartAngle, &t.EndAngle});
    v.Floats("zoomx", {&t.StartZoomX, &t.EndZoomX});
    v.Words("zoomx.motion", {&t.ZoomXType}, kMotionWords);
    v.Ints("alpha", {&t.StartAlpha, &t.EndAlpha});
    v.Words("angle.motion", {&t.AngleType}, kMotionWords);
    // Clips appear after version 100, a separate Y zoom from 105 and blur from 109. PlayedFilm
    // copies the X zoom into Y for records before 105.
    if (version > 100) VisitClip(v, t.Clip, "clip.start", "clip.end", "clip.motion");
    if (version >= 105) {
        v.Floats("zoomy", {&t.StartZoomY, &t.EndZoomY});
        v.Words("zoomy.motion", {&t.ZoomYType}, kMotionWords);
    }
    if (version >= 109) VisitBlur(v, t.Blur);
}

// Six 32-bit integers, then three bytes; together with the kind byte these make up kMinTrackBytes
// in the reader.
template <class V>
void VisitHeader(V& v, TFilmTrack& t) {
    v.Ints("previous", {&t.Previous});
    v.Ints("length", {&t.Length});
    v.Ints("reserved", {&t.Reserved});
    v.Ints("start", {&t.Start});
    v.Ints("cycle", {&t.Cycle});
    v.Ints("priority", {&t.Priority});
    v.Bytes("flip", {&t.FlipH, &t.FlipV});
    v.Bytes("otherbase", {&t.OtherBase});
}

// The common header and the kind's record (the kind byte comes before).
template <class V>
void VisitTrack(V& v, TFilmTrack& t, int version) {
    VisitHeader(v, t);
    // Kinds not listed below visit only the header.
    switch (t.Kind()) {
        case FK_IMAGE:
            VisitPictureCore(v, t, version);
            v.Str("source", t.Source);
            break;
        case FK_TILE:
            VisitPictureCore(v, t, version);
            v.Str("source", t.Source);
            // A tile has a second clip besides the picture core's clip; PlayedFilm uses Clip2 in
            // place of Clip for records after version 100.
            VisitSize(v, t);
            v.Ints("scroll.start", {&t.StartScrollX, &t.StartScrollY});
            v.Ints("scroll.end", {&t.EndScrollX, &t.EndScrollY});
            v.Words("scroll.motion", {&t.ScrollXType, &t.ScrollYType}, kMotionWords);
            v.Ints("distance", {&t.DistanceX, &t.DistanceY});
            if (version > 100) VisitClip(v, t.Clip2, "clip2.start", "clip2.end", "clip2.motion");
            break;
        case FK_LABEL:
            VisitPictureCore(v, t, version);
            v.Str("text", t.Text);
            v.Bytes("antialias", {&t.AntiAlias});
            v.Str("font", t.FontName);
            v.Ints("fontheight", {&t.FontHeight});
            // Older versions leave these four bytes unused.
            v.Ints("linespace", {&t.LineSpace});
            v.Bytes("fontstyle", {&t.FontStyle});
            v.Colours("fontcolor", {&t.FontColor});
            // Horizontal alignment exists only after version 102.
            if (version > 102) v.Bytes("halign", {&t.HAlign});
            break;
        case FK_BOX:
            // A box has no picture core: position, alpha and size come in this order, followed by
            // fills and borders as start and end pairs.
            VisitPosition(v, t);
            v.Ints("alpha", {&t.StartAlpha, &t.EndAlpha});
            VisitSize(v, t);
            v.Colours("color", {&t.StartColor, &t.EndColor});
            v.Ints("border", {&t.StartBorderWidth, &t.EndBorderWidth});
            v.Colours("bordercolor", {&t.StartBorderColor, &t.EndBorderColor});
            if (version > 100) VisitClip(v, t.Clip, "clip.start", "clip.end", "clip.motion");
            if (version >= 109) VisitBlur(v, t.Blur);
            break;
        case FK_WIPE:
            v.Bytes("wipe", {&t.WipeKind});
            // Version 100 wipes hold only the wipe byte.
            if (version > 100) {
                v.Str("picture", t.WipePicture);
                v.Ints("param", {&t.WipeParam0, &t.WipeParam1});
                v.Bytes("reverse", {&t.WipeReverse});
            }
            break;
        case FK_SOUND:
            v.Str("source", t.Source);
            v.Ints("volume", {&t.StartVolume, &t.EndVolume});
            v.Ints("balance", {&t.StartBalance, &t.EndBalance});
            v.Words("volume.motion", {&t.VolumeType}, kMotionWords);
            v.Words("balance.motion", {&t.BalanceType}, kMotionWords);
            break;
        case FK_PARTICLE:
            v.Str("source", t.Source);
            // A particle track without a source ends its record here.
            if (t.Source.empty()) break;
            // On reading, the fields from here on keep whatever values the track had before the
            // visit.
            v.Bytes("partmotion", {&t.PartMotion});
            v.Ints("index", {&t.Index});
            v.Ints("interval", {&t.StartInterval, &t.EndInterval});
            v.Ints("spread", {&t.StartSpread, &t.EndSpread});
            v.Ints("emitter.start", {&t.StartEmitter.X, &t.StartEmitter.Y});
            v.Ints("emitter.end", {&t.EndEmitter.X, &t.EndEmitter.Y});
            v.Ints("range.start", {&t.StartRange.X, &t.StartRange.Y});
            v.Ints("range.end", {&t.EndRange.X, &t.EndRange.Y});
            v.Words("emitter.motion", {&t.EmitterXType, &t.EmitterYType}, kMotionWords);
            v.Floats("param.start", {&t.StartParam[0], &t.StartParam[1], &t.StartParam[2]});
            v.Floats("param.end", {&t.EndParam[0], &t.EndParam[1], &t.EndParam[2]});
            VisitPosition(v, t);
            VisitSize(v, t);
            // Particle and fire clips are read in every version, unlike the picture and box clips.
            VisitClip(v, t.Clip, "clip.start", "clip.end", "clip.motion");
            v.Ints("alpha", {&t.StartAlpha, &t.EndAlpha});
            break;
        case FK_FIRE:
            VisitPosition(v, t);
            VisitSize(v, t);
            VisitClip(v, t.Clip, "clip.start", "clip.end", "clip.motion");
            // Zoom here comes as one start pair and one end pair of X and Y, ordered differently
            // from the picture core's per-axis pairs.
            v.Floats("zoom.start", {&t.StartZoomX, &t.StartZoomY});
            v.Floats("zoom.end", {&t.EndZoomX, &t.EndZoomY});
            v.Words("zoom.motion", {&t.ZoomXType, &t.ZoomYType}, kMotionWords);
            v.Ints("power", {&t.Power});
            break;
        default:
            break;
    }
}

}  // namespace mivo::film_fields
