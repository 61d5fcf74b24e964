// What every visible track does: make its component when it becomes active,
// put it on its base, compute the frame's values, and let the component go
// when the track ends.
#include "components/films/film_tracks.hpp"
#include "components/pictures/custom_image.hpp"
#include "components/world/base_list.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

namespace {

// Film positions are 32-bit; sums of absurd ones wrap as the films' makers'
// integers did.
int32_t Sum(int64_t v) {
    // Keeps only the low 32 bits as two's complement: 2147483647 + 1 comes back as -2147483648
    // instead of overflowing a signed type.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

// Every kind not listed, whatever its value, gets a fire track.
std::unique_ptr<TCustomFrameList> MakeFrameList(TFilmManager& manager, const TFilmTrack& data) {
    switch (data.Kind()) {
        case FK_IMAGE:
            return std::make_unique<TImageFrameList>(manager, data);
        case FK_LABEL:
            return std::make_unique<TLabelFrameList>(manager, data);
        case FK_BOX:
            return std::make_unique<TBoxFrameList>(manager, data);
        case FK_WIPE:
            return std::make_unique<TWipeFrameList>(manager, data);
        case FK_SOUND:
            return std::make_unique<TSoundFrameList>(manager, data);
        case FK_TILE:
            return std::make_unique<TTileFrameList>(manager, data);
        case FK_PARTICLE:
            return std::make_unique<TParticleFrameList>(manager, data);
        default:
            return std::make_unique<TFireFrameList>(manager, data);
    }
}

// A continuing track starts where its predecessor p ends: each start value here, for all track
// kinds, is copied from p's end value, while t's motion types, length and end values stay as
// loaded.
void InheritStartValues(TFilmTrack& t, const TFilmTrack& p) {
    t.StartPos = p.EndPos;
    t.StartAngle = p.EndAngle;
    t.StartZoomX = p.EndZoomX;
    t.StartZoomY = p.EndZoomY;
    t.StartAlpha = p.EndAlpha;
    t.Clip.StartPos = p.Clip.EndPos;
    t.Clip.StartSize = p.Clip.EndSize;
    t.Blur.StartSpan = p.Blur.EndSpan;
    t.Blur.StartDelay = p.Blur.EndDelay;
    t.StartWidth = p.EndWidth;
    t.StartHeight = p.EndHeight;
    t.StartScrollX = p.EndScrollX;
    t.StartScrollY = p.EndScrollY;
    t.StartColor = p.EndColor;
    t.StartBorderWidth = p.EndBorderWidth;
    t.StartBorderColor = p.EndBorderColor;
    t.StartVolume = p.EndVolume;
    t.StartBalance = p.EndBalance;
    t.StartInterval = p.EndInterval;
    t.StartSpread = p.EndSpread;
    t.StartEmitter = p.EndEmitter;
    t.StartRange = p.EndRange;
    for (int i = 0; i < 3; ++i) t.StartParam[i] = p.EndParam[i];
}

// ---- the component ------------------------------------------------------------------------------

TVisualFrameList& TVisualFrameList::Owner() {
    // Tracks that share a chain's component all keep it in the chain head, as long as the head is
    // a visual track of the same kind; otherwise a track keeps its own.
    if (!SharesChainComponent()) return *this;
    auto* head = dynamic_cast<TVisualFrameList*>(&ChainHead());
    return head && head->Kind() == Kind() ? *head : *this;
}

TMivoControl* TVisualFrameList::Component() const {
    // Owner is non-const, hence the cast; a component the manager no longer counts as alive reads
    // as null.
    auto& o = const_cast<TVisualFrameList*>(this)->Owner();
    return Manager.Alive(o.component_) ? o.component_ : nullptr;
}

TMivoControl* TVisualFrameList::EnsureComponent() {
    TVisualFrameList& o = Owner();
    // A destroyed component is forgotten first, so a fresh one is made in its place rather than a
    // dangling pointer being reused.
    if (o.component_ && !Manager.Alive(o.component_)) o.component_ = nullptr;
    if (!o.component_ && Manager.World) {
        TMivoControl* c = MakeComponent(*Manager.World);
        if (!c) return nullptr;
        // The new component gets a unique name from the manager's prefix, and it is stored in the
        // owner, where every chain member finds it.
        c->SetName(Manager.World->UniqueName(Manager.NamePrefix()));
        o.component_ = c;
    }
    return o.component_;
}

void TVisualFrameList::RemoveComponent() {
    TVisualFrameList& o = Owner();
    TMivoControl* c = o.component_;
    // The pointer is cleared even when the component is already gone, so the next EnsureComponent
    // makes a new one.
    o.component_ = nullptr;
    if (!Manager.Alive(c)) return;
    c->Invalidate();
    // A picture gives back the picture it was lent before its destruction is scheduled.
    if (auto* picture = dynamic_cast<TMivoCustomImage*>(c)) picture->LendPicture(nullptr, nullptr);
    c->ScheduleDestroy();
    // Neither found by name nor drawn any more.
    c->Name.clear();
}

// Returns false when the track is not active at f and true otherwise, including when it has
// nothing to show or no component could be made.
bool TVisualFrameList::Apply(int32_t f) {
    if (!ActiveAt(f)) {
        if (!Manager.MotionMode) {
            // A chain's shared component stays while the chain still runs.
            const bool chain_runs =
                SharesChainComponent() &&
                (Continued || (f >= ChainHead().EffectiveStart && f < EffectiveEnd()));
            // The shared component stays if the chain is continued, or if f lies from the head's
            // start up to, but not including, this track's effective end.
            if (!chain_runs) RemoveComponent();
        }
        return false;
    }
    if (!HasSomethingToShow()) return true;
    // In motion mode no component is made; the manager's target is driven instead, or nothing when
    // there is none.
    if (Manager.MotionMode) {
        if (Manager.Target) ApplyToTarget(*Manager.Target, f);
        return true;
    }
    TMivoControl* c = EnsureComponent();
    if (!c) return true;
    if (Manager.Cinema) {
        c->SetParent(Manager.Cinema);
    } else {
        // Without a cinema, the base alternates with the parity of the effective start, and
        // OtherBase flips it: parity 1 with OtherBase set gives base 0.
        const int base = Manager.Parity(EffectiveStart) ^ (Data.OtherBase ? 1 : 0);
        c->SetParent(Manager.World->GetBaseByIndex(base));
    }
    ApplyToComponent(*c, f);
    return true;
}

// ---- the values of a frame ----------------------------------------------------------------------

int32_t TVisualFrameList::ShiftX() const {
    // Only a relative motion shifts positions, by the base less the origin, wrapped to 32 bits.
    return Manager.MotionMode && Manager.Relative ? Sum(int64_t(Manager.BaseX) - Manager.OriginX)
                                                  : 0;
}

int32_t TVisualFrameList::ShiftY() const {
    return Manager.MotionMode && Manager.Relative ? Sum(int64_t(Manager.BaseY) - Manager.OriginY)
                                                  : 0;
}

int32_t TVisualFrameList::X(int32_t f) const {
    // The shift is added to both ends before interpolating, so it moves the whole path.
    return Interp(Data.XType, f, Sum(int64_t(Data.StartPos.X) + ShiftX()),
                  Sum(int64_t(Data.EndPos.X) + ShiftX()));
}

int32_t TVisualFrameList::Y(int32_t f) const {
    return Interp(Data.YType, f, Sum(int64_t(Data.StartPos.Y) + ShiftY()),
                  Sum(int64_t(Data.EndPos.Y) + ShiftY()));
}

// The left and right edges (start plus width less one) are interpolated separately with the same X
// type, and the width is taken between them: x 0 width 10 to x 100 width 30 has right edges 9 and
// 129, so half way through a linear motion the left is 50, the right 69 and the width 20.
TFilmRect TVisualFrameList::RectAt(int32_t f) const {
    const int32_t sx = Sum(int64_t(Data.StartPos.X) + ShiftX()),
                  ex = Sum(int64_t(Data.EndPos.X) + ShiftX());
    const int32_t sy = Sum(int64_t(Data.StartPos.Y) + ShiftY()),
                  ey = Sum(int64_t(Data.EndPos.Y) + ShiftY());
    TFilmRect r;
    r.X = Interp(Data.XType, f, sx, ex);
    const int32_t right = Interp(Data.XType, f, Sum(int64_t(sx) + Data.StartWidth - 1),
                                 Sum(int64_t(ex) + Data.EndWidth - 1));
    r.Width = Sum(int64_t(right) - r.X + 1);
    r.Y = Interp(Data.YType, f, sy, ey);
    const int32_t bottom = Interp(Data.YType, f, Sum(int64_t(sy) + Data.StartHeight - 1),
                                  Sum(int64_t(ey) + Data.EndHeight - 1));
    r.Height = Sum(int64_t(bottom) - r.Y + 1);
    return r;
}

TFilmClipValue TVisualFrameList::ClipAt(int32_t f) const {
    const TFilmClip& c = Data.Clip;
    TFilmClipValue v;
    const int32_t w = Interp(c.XType, f, c.StartSize.X, c.EndSize.X);
    const int32_t h = Interp(c.YType, f, c.StartSize.Y, c.EndSize.Y);
    // A clip whose interpolated width or height is below 1 gives the default clip value, with no
    // position worked out.
    if (w < 1 || h < 1) return v;
    v.Left = Interp(c.XType, f, c.StartPos.X, c.EndPos.X);
    v.Top = Interp(c.YType, f, c.StartPos.Y, c.EndPos.Y);
    v.Width = w;
    v.Height = h;
    return v;
}

int32_t TVisualFrameList::AlphaAt(int32_t f) const {
    // 0 stands for opaque.
    if (Data.StartAlpha == 0 && Data.EndAlpha == 0) return 255;
    // A single zero end is read as 255, so start 0 and end 128 fades from 255 to 128.
    return Interp(MT_NORMAL, f, Data.StartAlpha ? Data.StartAlpha : 255,
                  Data.EndAlpha ? Data.EndAlpha : 255);
}

int32_t TVisualFrameList::ZoomXAt(int32_t f) const {
    // Zoom factors become 1/256 fixed point, truncated: 1.5 becomes 384.
    return Interp(Data.ZoomXType, f, FilmTrunc(Data.StartZoomX * 256.0L),
                  FilmTrunc(Data.EndZoomX * 256.0L));
}

int32_t TVisualFrameList::ZoomYAt(int32_t f) const {
    return Interp(Data.ZoomYType, f, FilmTrunc(Data.StartZoomY * 256.0L),
                  FilmTrunc(Data.EndZoomY * 256.0L));
}

int32_t TVisualFrameList::BlurSpanAt(int32_t f) const {
    const TFilmBlur& b = Data.Blur;
    // Both ends 0 gives 0 without calling Interp.
    return b.StartSpan || b.EndSpan ? Interp(MT_NORMAL, f, b.StartSpan, b.EndSpan) : 0;
}

int32_t TVisualFrameList::BlurDelayAt(int32_t f) const {
    const TFilmBlur& b = Data.Blur;
    return b.StartDelay || b.EndDelay ? Interp(MT_NORMAL, f, b.StartDelay, b.EndDelay) : 0;
}

int32_t TVisualFrameList::AngleAt(int32_t f) const {
    // Elapsed frames count from the effective start, and a continued track's length counts one
    // frame more.
    return FilmAngle(Data.AngleType, f - EffectiveStart, Data.Length + (Continued ? 1 : 0),
                     Data.StartAngle, Data.EndAngle);
}

void TVisualFrameList::SetClip(TMivoControl& c, const TFilmClipValue& clip) {
    c.SetClipLeft(clip.Left);
    c.SetClipTop(clip.Top);
    c.SetClipWidth(clip.Width);
    c.SetClipHeight(clip.Height);
}

void TVisualFrameList::PlaceTarget(TMivoControl& t, const TFilmRect& r) {
    // A target is placed through its motion position and given its size directly.
    t.SetMotionX(r.X);
    t.SetMotionY(r.Y);
    t.SetWidth(r.Width);
    t.SetHeight(r.Height);
}

void TVisualFrameList::SetFilmPriority(TMivoControl& c, int32_t priority) {
    c.SetMotionPriority(0);
    c.SetPriority(priority);
}

}  // namespace mivo
