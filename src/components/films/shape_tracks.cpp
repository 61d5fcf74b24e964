// Tracks that show a rectangle, a particle emitter or a fire.
#include "components/films/film_tracks.hpp"
#include "components/world/base_list.hpp"
#include "core/sjis.hpp"

namespace mivo {

namespace {

// Each of the three colour bytes moves on its own; the top byte is 0.
int32_t ColourAt(const TCustomFrameList& t, int32_t f, int32_t start, int32_t end) {
    // Equal ends skip the per-byte work and return the value whole, top byte included.
    if (start == end) return start;
    int32_t out = 0;
    // Shifts 0, 8 and 16 take the three low bytes one at a time, so each channel runs from its own
    // start to its own end; from 0x0000FF to 0xFF0000 the low channel falls while the high one
    // rises, with no carry between them.
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t b = t.Interp(MT_NORMAL, f, (start >> shift) & 0xFF, (end >> shift) & 0xFF);
        // The mask keeps an out-of-range result from spilling into the next byte.
        out |= (b & 0xFF) << shift;
    }
    return out;
}

// Creates a component of the given kind in the world and gives its control view, or null when the
// world makes none.
TMivoControl* Make(TMivoBaseList& world, int kind) {
    TMivoComponent* c = world.CreateByKind(kind);
    return c ? c->AsControl() : nullptr;
}

}  // namespace

// ---- rectangles ---------------------------------------------------------------------------------

TMivoControl* TBoxFrameList::MakeComponent(TMivoBaseList& world) {
    return Make(world, LT_BOX);
}

// Shared by the component and target paths, so both get the same alpha, colours, border, blur and
// clip for frame f.
void TBoxFrameList::ApplyLook(TMivoControl& c, int32_t f) const {
    c.SetAlpha(AlphaAt(f));
    c.SetColor(ColourAt(*this, f, Data.StartColor, Data.EndColor));
    // A constant border width is used as it is, without going through Interp.
    c.SetBorderWidth(Data.StartBorderWidth == Data.EndBorderWidth
                         ? Data.StartBorderWidth
                         : Interp(MT_NORMAL, f, Data.StartBorderWidth, Data.EndBorderWidth));
    c.SetBorderColor(ColourAt(*this, f, Data.StartBorderColor, Data.EndBorderColor));
    c.SetBlurSpan(BlurSpanAt(f));
    c.SetBlurDelay(BlurDelayAt(f));
    SetClip(c, ClipAt(f));
}

void TBoxFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    const TFilmRect r = RectAt(f);
    c.SetBounds(r.X, r.Y, r.Width, r.Height);
    SetFilmPriority(c, Data.Priority);
    ApplyLook(c, f);
}

// In motion mode the track drives the manager's target: it is placed through PlaceTarget, and its
// priority is the manager's TargetPriority plus the track's own.
void TBoxFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    PlaceTarget(t, RectAt(f));
    SetFilmPriority(t, Manager.TargetPriority + Data.Priority);
    ApplyLook(t, f);
}

// ---- particles ----------------------------------------------------------------------------------

TMivoControl* TParticleFrameList::MakeComponent(TMivoBaseList& world) {
    return Make(world, LT_PARTICLE);
}

// Adds the resolved source name to files; an empty source adds nothing.
void TParticleFrameList::CollectFiles(std::vector<std::string>& files) const {
    if (Data.Source.empty()) return;
    const std::string name = Manager.ResolveName(Data.Source);
    files.push_back(name);
    // A particle that plays a film needs that film's files too (a film
    // naming itself, however deep, is followed only so far).
    static thread_local int depth = 0;
    // Lower-casing lets ".ZMT" match as well.
    const std::string lower = sjis::LowerCase(name);
    // depth is shared by every nested call on this thread, so each film followed raises it and at
    // most eight levels are read; the size check comes first so that compare never starts before
    // the beginning of a name shorter than four bytes.
    if (depth >= 8 || lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".zmt") != 0) return;
    ++depth;
    // The nested film is loaded into a manager of its own on the same main world, and that film's
    // files are appended too.
    TFilmManager inner(Manager.MainWorld());
    inner.MotionMode = true;
    if (inner.LoadFromFile(name)) inner.CollectFiles(files);
    --depth;
}

void TParticleFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    const TFilmRect r = RectAt(f);
    c.SetBounds(r.X, r.Y, r.Width, r.Height);
    SetFilmPriority(c, Data.Priority);
    c.SetAlpha(AlphaAt(f));
    c.SetSource(Manager.ResolveName(Data.Source));
    c.SetPartMotion(Data.PartMotion);
    c.SetIndex(Data.Index);
    for (int i = 0; i < 3; ++i)
        c.SetParam(i, InterpFloat(MT_NORMAL, f, Data.StartParam[i], Data.EndParam[i]));
    const int32_t interval = Interp(MT_NORMAL, f, Data.StartInterval, Data.EndInterval);
    const int32_t spread = Interp(MT_NORMAL, f, Data.StartSpread, Data.EndSpread);
    TParticleEmission e;
    // The emission interval is centred on the interpolated interval: interval 100 with spread 30
    // gives base 85 and range 30.
    e.IntervalBase = interval - spread / 2;
    e.IntervalRange = spread;
    // The emitter's position follows its own X and Y motion types, unlike the range and params,
    // which are always linear.
    e.XBase = Interp(Data.EmitterXType, f, Data.StartEmitter.X, Data.EndEmitter.X);
    e.YBase = Interp(Data.EmitterYType, f, Data.StartEmitter.Y, Data.EndEmitter.Y);
    e.XRange = Interp(MT_NORMAL, f, Data.StartRange.X, Data.EndRange.X);
    e.YRange = Interp(MT_NORMAL, f, Data.StartRange.Y, Data.EndRange.Y);
    c.SetEmission(e);
    SetClip(c, ClipAt(f));
}

// The target only takes place, priority, alpha and clip; source, params and emission are left
// alone.
void TParticleFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    PlaceTarget(t, RectAt(f));
    SetFilmPriority(t, Manager.TargetPriority + Data.Priority);
    t.SetAlpha(AlphaAt(f));
    SetClip(t, ClipAt(f));
}

// ---- fire ---------------------------------------------------------------------------------------

TMivoControl* TFireFrameList::MakeComponent(TMivoBaseList& world) {
    return Make(world, LT_FIRE);
}

// Width and height follow the X and Y motion types; zoom comes from ZoomXAt and ZoomYAt in 1/256
// units.
void TFireFrameList::ApplySize(TMivoControl& c, int32_t f) const {
    c.SetOrigWidth(Interp(Data.XType, f, Data.StartWidth, Data.EndWidth));
    c.SetOrigHeight(Interp(Data.YType, f, Data.StartHeight, Data.EndHeight));
    c.SetZoomX(ZoomXAt(f));
    c.SetZoomY(ZoomYAt(f));
}

void TFireFrameList::ApplyToComponent(TMivoControl& c, int32_t f) {
    SetFilmPriority(c, Data.Priority);
    // Fire is placed by X(f) and Y(f) only, with its size set separately through ApplySize, rather
    // than by RectAt's bounds.
    c.SetLeft(X(f));
    c.SetTop(Y(f));
    ApplySize(c, f);
    c.SetPower(Data.Power);
    SetClip(c, ClipAt(f));
}

void TFireFrameList::ApplyToTarget(TMivoControl& t, int32_t f) {
    SetFilmPriority(t, Manager.TargetPriority + Data.Priority);
    t.SetMotionX(X(f));
    t.SetMotionY(Y(f));
    ApplySize(t, f);
    t.SetPower(Data.Power);
    SetClip(t, ClipAt(f));
}

}  // namespace mivo
