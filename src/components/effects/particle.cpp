/*
 * An emitter (TMivoParticle) creates child particles (TMivoParticleImages) at times and places
 * taken from either an Emission description or three script expressions, and advances them in 16
 * ms ticks. Each particle follows the motion rule chosen by PartMotion and shaped by its three
 * Params, optionally under a film motion loaded from the emitter's source. It sets Finished once
 * Gone says it has left its area. Particles share the emitter's frame list and point back to it,
 * while the emitter holds raw pointers to them; each side clears its link when the other is
 * destroyed. The emitter's Update moves from a start that pre-simulates Index ms, to emitting
 * until Duration runs out, to draining until no particle is left.
 */
#include "components/effects/particle.hpp"

#include <algorithm>
#include <cmath>

#include "components/films/film_motion.hpp"
#include "components/pictures/images.hpp"
#include "components/world/base_list.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"
#include "graphics/film_interp.hpp"

namespace mivo {

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// Narrows with saturation, so positions and timers stop at the int32 limits instead of wrapping.
int32_t Sum(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- a particle ---------------------------------------------------------------------------------

TMivoParticleImages::TMivoParticleImages(TMivoBaseList* owner, TMivoParticle& emitter)
    : TMivoCustomImages(owner), Emitter(&emitter) {
    IgnoreMouse = IM_ALL;
}

// Once the emitter is gone, the particle uses its own list none_.
TMivoImageList& TMivoParticleImages::FrameList() {
    return Emitter ? Emitter->Frames() : none_;
}

void TMivoParticleImages::Destroying() {
    LendPicture(nullptr, nullptr);
    // Leaving the emitter's list means the emitter never steps a destroyed particle.
    if (Emitter) Emitter->Forget(this);
    Emitter = nullptr;
}

// Owner must not be null; Emit only creates particles when it has one. Params are taken by
// reference, so the defaults and random draws below persist for the particle's life. The ranges
// below hold for rnd() between 0 and 1.
void TMivoParticleImages::Initialise() {
    TWorldHost& host = Owner->Host();
    auto rnd = [&host] { return RandomUnit(host); };
    OffsetX = Width / 2;
    OffsetY = Height / 2;
    long double &P1 = Params[0], &P2 = Params[1], &P3 = Params[2];
    const int32_t parent_w = Parent ? Parent->Width : 0, parent_h = Parent ? Parent->Height : 0;
    switch (PartMotion) {
        // The sway speed V is 0.02 to 0.04. The fall speed P1 defaults to 0.1, and when P3 is
        // above P2 the sway widens by a random R below P3-P2.
        case 1:  // sway and fall
            X0 = Left, Y0 = Top;
            R = 0;
            V = rnd() * 0.02L + 0.02L;
            if (P1 <= 0) P1 = 0.1L;
            if (P3 > P2) R = rnd() * (P3 - P2);
            break;
        // A random angle and a starting radius of P1+0.1 place the particle on a circle.
        // MaxDistance reaches the farther edge on each axis; in a 200 by 100 parent, a start at
        // (50,80) gives dx=-150, dy=80 and a distance of 170. The turn per step P3 becomes 70 to
        // 100 percent of itself.
        case 2: {  // spiral out
            X0 = Left, Y0 = Top;
            Q = rnd() * kTwoPi;
            W = P1 + 0.1L;
            SetLeft(Sum(int64_t(FilmRound(W * std::cos(Q))) + X0));
            SetTop(Sum(int64_t(FilmRound(W * std::sin(Q))) + Y0));
            const long double dx = X0 - (X0 >= parent_w / 2.0L ? 0 : parent_w);
            const long double dy = Y0 - (Y0 >= parent_h / 2.0L ? 0 : parent_h);
            MaxDistance = std::sqrt(dx * dx + dy * dy);
            P3 = rnd() * 0.3L * P3 + 0.7L * P3;
            break;
        }
        // The horizontal speed P2 is drawn between P2 and P3, and A holds the exact x.
        case 3:  // throw
            P2 = P2 + rnd() * (P3 - P2);
            A = Left;
            Y0 = Top;
            break;
        // The orbit radius R is 95 to 100 percent of P2/2, and the angular speed W lies between
        // P3/2 and P3.
        case 4:  // orbit and rise
            X0 = Left;
            S = Top;
            R = rnd() * (P2 / 2 * 0.05L) + P2 / 2 * 0.95L;
            W = rnd() * P3 / 2 + P3 / 2;
            break;
        default:
            break;
    }
}

bool TMivoParticleImages::Gone() const {
    const int32_t parent_w = Parent ? Parent->Width : 0, parent_h = Parent ? Parent->Height : 0;
    switch (PartMotion) {
        case 1:
            return Top >= parent_h;
        case 2:
            return W >= MaxDistance;
        case 3:
            if (int64_t(Top) + Height < 0) return true;
            // Falling (P1 below 0) a particle never comes back once below
            // its area: it goes rather than fall for ever unseen.
            if (Params[0] < 0 && Top >= parent_h) return true;
            // The sign of P2 gives the direction of travel, so only the edge it heads for counts.
            return Params[1] >= 0 ? Left >= parent_w : int64_t(Left) + Width < 0;
        case 4:
            return int64_t(Top) + Height < 0;
        default:
            return true;
    }
}

void TMivoParticleImages::StepBy(int32_t n) {
    if (n <= 0 || Finished) return;
    // One tick is 16 ms; Age saturates rather than wrapping.
    Age = Sum(int64_t(Age) + int64_t(n) * 16);
    const long double d = n;
    const long double P1 = Params[0], P2 = Params[1], P3 = Params[2];
    // The new place is set at once, with one pair of redraws.
    int32_t left = Left, top = Top;
    switch (PartMotion) {
        case 1:
            // The sway is X0 + sin(Q)*(P2+R). The fall gathers fractions in S, so with P1=0.3,
            // three ticks give S=0.9 and no move, and the next gives 1.2, one pixel down, with 0.2
            // kept.
            Q += V * d;
            left = Sum(int64_t(FilmRound(std::sin(Q) * (P2 + R))) + X0);
            S += d * P1;
            if (S >= 1) {
                const int32_t whole = FilmTrunc(S);
                top = Sum(int64_t(Top) + whole);
                S -= whole;
            }
            break;
        case 2:
            // For n ticks, W first grows by P2^(n-1) and once more after placing, so it ends up
            // scaled by P2^n. The negated range test also catches NaN and finishes the particle.
            if (n > 1) W *= std::pow(P2, d - 1);
            if (!(W >= -2147483647.0L && W <= 2147483647.0L)) {
                Finished = true;
                return;
            }
            left = Sum(int64_t(FilmRound(std::cos(Q) * W)) + X0);
            top = Sum(int64_t(FilmRound(std::sin(Q) * W)) + Y0);
            W *= P2;
            Q += P3;
            break;
        case 3:
            // Height follows a parabola, Y0 - P1*S² with S in ticks. For example, P1=0.5 after 4
            // ticks is 8 pixels above Y0.
            A += d * P2;
            left = FilmTrunc(A);
            S += d;
            top = Sum(int64_t(Y0) - FilmTrunc(P1 * S * S));
            break;
        case 4: {
            Q += d * W;
            if (Q > kTwoPi) Q -= kTwoPi;
            // f runs from 0.5 to 1 and scales both the zoom (128 to 256) and the sway. The
            // priority maps f=0.5 to -1000 and f=1 to 1000.
            const long double f = std::fabs(std::cos(Q / 2)) * 0.5L + 0.5L;
            const int32_t zoom = FilmRound(f * 256);
            SetZoomX(zoom);
            SetZoomY(zoom);
            left = Sum(int64_t(FilmTrunc(f * std::sin(Q) * R)) + X0);
            S -= P1;
            top = FilmTrunc(S);
            // The emitter sorts its particles once after the step.
            const int32_t priority = FilmRound((f - 0.5L) / 0.5L * 2000 - 1000);
            if (priority != Priority) {
                Priority = priority;
                Invalidate();
                if (Emitter) Emitter->order_changed_ = true;
            }
            break;
        }
        default:
            break;
    }
    if (left != Left || top != Top) SetBounds(left, top, Width, Height);
    // With a motion attached, Gone is left to Update.
    if (!Finished && !GetMotion() && Gone()) Finished = true;
}

bool TMivoParticleImages::Update() {
    if (Finished) return true;
    if (auto* film = dynamic_cast<TMivoFilmMotion*>(GetMotion())) {
        // The film's clock is the particle's age; it shows from where the
        // particle's rule has put it.
        Finished = film->ShowAt(Age) || Gone();
        return false;
    }
    return TMivoCustomImages::Update();
}

// ---- the emitter --------------------------------------------------------------------------------

TMivoParticle::TMivoParticle(TMivoBaseList* owner) : TMivoControl(owner) {}

TMivoParticle::~TMivoParticle() {
    // Particles stay with the owner after the emitter goes; only their back pointers are cleared.
    for (TMivoParticleImages* p : Particles) p->Emitter = nullptr;
}

void TMivoParticle::Forget(TMivoParticleImages* p) {
    std::erase(Particles, p);
}

void TMivoParticle::DestroyParticles() {
    // The loop runs over a copy because destroying a particle can erase it from Particles through
    // Forget. Only particles still registered with the owner are destroyed.
    std::vector<TMivoParticleImages*> all = Particles;
    for (TMivoParticleImages* p : all)
        if (Owner && Owner->IsRegistered(p)) Owner->Destroy(p);
    Particles.clear();
}

void TMivoParticle::Destroying() {
    DestroyParticles();
    frames_.Clear();
}

// The particles share the old frames, so they are destroyed before the source changes. Depending
// on the kind of source, either a frame list is loaded or the film's bytes are kept for each new
// particle. State 0 restarts the emitter.
void TMivoParticle::SetSource(const std::string& v) {
    if (v == Source) return;
    Source = v;
    DestroyParticles();
    frames_.Clear();
    film_bytes_.clear();
    switch (KindOfSource(v)) {
        case SourceKind::Picture:
            if (Owner)
                if (TVuskCollection* cache = Owner->Host().Images())
                    frames_.Load(*cache, this, v, false);
            break;
        case SourceKind::Film:
            if (Owner) {
                std::optional<std::string> bytes = Owner->Host().ReadGameFile(v);
                if (bytes)
                    film_bytes_ = std::move(*bytes);
                else
                    Owner->Host().Warn(SjisToUtf8(Name) + ": the film " + SjisToUtf8(v) +
                                       " is not among the game's files");
            }
            break;
        case SourceKind::Other:
            break;
    }
    State = 0;
}

void TMivoParticle::SetPartMotion(int32_t v) {
    // Stored as a byte, like the saved record, so values wrap modulo 256.
    const uint8_t m = uint8_t(v);
    if (m == PartMotion) return;
    PartMotion = m;
    State = 0;
}

int32_t TMivoParticle::Evaluate(script::TMivoParser* e, int32_t otherwise) {
    // otherwise is returned for a missing or empty expression, for no owner, or when the host
    // returns no value.
    if (!e || e->Operations().empty() || !Owner) return otherwise;
    return Owner->Host().Evaluate(*e).value_or(otherwise);
}

// No particle is made without an owner or once kMaxParticles exist. Params are copied before
// Initialise, which may change them. remaining_ms is the part of this call's time after the
// particle's birth, advanced in whole ticks.
void TMivoParticle::Emit(int32_t remaining_ms, int32_t x, int32_t y) {
    if (!Owner || Particles.size() >= kMaxParticles) return;
    auto made = std::make_unique<TMivoParticleImages>(Owner, *this);
    TMivoParticleImages* p = made.get();
    Owner->Adopt(std::move(made));
    // Only the emitter names its particles ("p" keeps them apart from what a
    // film of the same name makes), so a count makes the name unique.
    p->Name = "\x01" + Name + "\x01p" + std::to_string(++made_);
    p->PartMotion = PartMotion;
    p->SetParent(this);
    p->SetLeft(x);
    p->SetTop(y);
    p->SetAlpha(Alpha);
    p->Params = Params;
    if (!film_bytes_.empty()) {
        auto motion = std::make_unique<TMivoFilmMotion>(*p);
        motion->LoadRelative(film_bytes_, Source);
        p->AttachMotion(std::move(motion));
    } else if (!frames_.Empty()) {
        p->ShowFrame(0);
    }
    Particles.push_back(p);
    p->Initialise();
    if (remaining_ms > 0) p->StepBy(remaining_ms / 16);
}

// Particles are stepped before new ones are emitted. Each emission adds an interval of at least 2
// ms to the countdown and takes it from remaining. With a countdown of 10, n=3 and an interval of
// 20: the countdown becomes -38, then -18 with a particle advanced one tick, then 2 with a
// particle given 8 ms, which is no whole tick.
void TMivoParticle::Simulate(int32_t n, bool emit) {
    if (n < 0) n = 0;
    if (emit) EmitCountdown = Sum(int64_t(EmitCountdown) - int64_t(n) * 16);
    for (size_t i = Particles.size(); i-- > 0;) Particles[i]->StepBy(n);
    if (emit && PartMotion != 0 && Owner) {
        TWorldHost& host = Owner->Host();
        int64_t remaining = int64_t(n) * 16;
        // However long the time, no more than a cap of particles a call.
        int emissions = 0;
        while (EmitCountdown <= 0) {
            int32_t e, x, y;
            if (Emission) {
                e = Sum(int64_t(Emission->IntervalBase) +
                        RandomBelow(host, Emission->IntervalRange));
                x = Sum(int64_t(Emission->XBase) + RandomBelow(host, Emission->XRange));
                y = Sum(int64_t(Emission->YBase) + RandomBelow(host, Emission->YRange));
            } else {
                e = Evaluate(IntervalExpr.get(), 16);
                x = Evaluate(XExpr.get(), 0);
                y = Evaluate(YExpr.get(), 0);
            }
            e = std::max(e, 2);
            EmitCountdown = Sum(int64_t(EmitCountdown) + e);
            remaining -= e;
            // After more than kMaxParticles emissions in one call, the loop stops and the
            // countdown is kept at 1 or more, so emitting carries on next call.
            if (++emissions > int(kMaxParticles)) {
                EmitCountdown = std::max(EmitCountdown, 1);
                break;
            }
            Emit(int32_t(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX)), x, y);
        }
    }
    // Priority changes from motion 4 cause a single sort after all the steps.
    if (order_changed_) {
        order_changed_ = false;
        SortChildren();
    }
}

bool TMivoParticle::Update() {
    if (TMivoControl::Update()) return true;
    if (GetAniPaused()) return false;
    const int32_t ms = Owner ? Owner->Host().LastFrame() : 16;
    // State 0 runs Index ms (clamped to kMaxIndex) at once, as if that time had already passed,
    // and keeps the remainder below 16. A Duration of 0 or less never ends emitting. State 2 emits
    // nothing and reports done once every particle is gone.
    switch (State) {
        case 0:
            State = 1;
            TimeAcc = std::clamp(Index, 0, kMaxIndex);
            EmitCountdown = 0;
            Simulate(TimeAcc / 16, true);
            TimeAcc %= 16;
            break;
        case 1:
            TimeAcc += ms;
            Simulate(TimeAcc / 16, true);
            TimeAcc %= 16;
            if (Duration > 0) {
                Duration -= ms;
                if (Duration <= 0) State = 2;
            }
            break;
        default:
            // Draining: the emitter goes with its last particle.
            if (Particles.empty()) return true;
            TimeAcc += ms;
            Simulate(TimeAcc / 16, false);
            TimeAcc %= 16;
            break;
    }
    return false;
}

bool TMivoParticle::Animating() const {
    return TMivoControl::Animating() ||
           (!GetAniPaused() && !IsInCabinet() && (PartMotion != 0 || !Particles.empty()));
}

void TMivoParticle::ReleaseSurfaces() {
    frames_.DropFrames();
    TMivoControl::ReleaseSurfaces();
}

void TMivoParticle::RestoreSurfaces() {
    // After the rebuild, each particle shows its earlier frame index again, with Index set to -1
    // before the call.
    frames_.Rebuild();
    for (TMivoParticleImages* p : Particles) {
        const int32_t i = p->Index;
        p->Index = -1;
        p->ShowFrame(i);
    }
    TMivoControl::RestoreSurfaces();
}

// ---- record -------------------------------------------------------------------------------------

void TMivoParticle::SaveOwnFields(TStream& s) const {
    // An empty parser stands in for a missing expression, so loading always reads three.
    for (const auto* e : {&XExpr, &YExpr, &IntervalExpr}) {
        if (*e)
            (*e)->SaveToStream(s);
        else
            script::TMivoParser().SaveToStream(s);
    }
    WriteStr(s, Source);
    WriteByte(s, PartMotion);
    for (long double p : Params) WriteExtendedValue(s, p);
    WriteInt32(s, Alpha);
    WriteInt32(s, Index);
    WriteStr(s, OnIdle);
    WriteBool(s, Paused);
    WriteInt32(s, Duration);
}

// Source is cleared so SetSource loads it again. PartMotion is set directly, and State returns to
// 0 at the end. Records up to version 103 keep the current Index, OnIdle, Paused and Duration.
void TMivoParticle::LoadOwnFields(TStream& s, int32_t version) {
    for (auto* e : {&XExpr, &YExpr, &IntervalExpr}) {
        *e = std::make_unique<script::TMivoParser>();
        (*e)->LoadFromStream(s);
    }
    std::string source = ReadStr(s);
    Source.clear();
    SetSource(source);
    PartMotion = ReadByte(s);
    for (long double& p : Params) p = ReadExtendedValue(s);
    Alpha = ReadInt32(s);
    if (version > 103) {
        Index = ReadInt32(s);
        OnIdle = ReadStr(s);
        Paused = ReadBool(s);
        Duration = ReadInt32(s);
    }
    // The particles are not saved: the emitter starts afresh.
    State = 0;
}

}  // namespace mivo
