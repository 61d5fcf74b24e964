// Flip: the screens change places through a transition. What stays on the
// screen (the keep lists) moves to the other base first; a snapshot of the
// screen in front of everything on the old base keeps its picture still
// while the transition runs.
#include "components/world/base_list.hpp"
#include "components/pictures/image.hpp"
#include "core/sjis.hpp"
#include "data/streams.hpp"
#include "graphics/wipes.hpp"
#include "scenario/call_man.hpp"
#include "scenario/component_commands.hpp"

namespace mivo {

namespace {

// Runs a flip as a scenario command. Start evaluates the fields, may move kept controls to the
// other base and add a snapshot image, and then starts a wipe on the base list. Execute steps
// through state_ 0, 1 and 2, driving the wipe by the elapsed game clock until duration_ has
// passed. Finish runs from Execute or Abort: it swaps the current base, removes the snapshot and,
// with free-others, clears the old base. Start must run before Execute because state_, yields_ and
// duration_ are set there. Start skips the snapshot by this name, and Finish finds it again by the
// same name.
const std::string kSnapshotName("\x01\x01");

// The lines of a keep-list string (CR LF, CR or LF).
void AddLines(const std::string& s, std::vector<std::string>& out) {
    // Steps by sjis::CharLen so that a trail byte is never taken for CR or LF. For example,
    // "a\r\nb" gives "a" and "b", "\n\n" gives two empty lines, and an empty string gives none.
    size_t start = 0;
    for (size_t i = 0; i < s.size(); i += sjis::CharLen(s, i)) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        out.push_back(s.substr(start, i - start));
        // A CR LF pair ends only one line, so no empty line appears between its two bytes.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line break still counts; a final break adds no empty line.
    if (start < s.size()) out.push_back(s.substr(start));
}

}  // namespace

class TComFlip : public TCommand {
public:
    using TCommand::TCommand;
    // These are indices into fields, read through ExprAt; kKeep is a list of expressions.
    enum Field { kWipe, kTime, kReverse, kKeepMode, kKeep, kFreeOthers, kParam0, kParam1, kSource, kBlock };

    bool WantsYield() const override { return yields_; }
    bool BlocksEvents() const override { return block_events_; }

    void Start(TCallMan& man) override {
        TMivoBaseList* world = man.Host().World();
        state_ = 0;
        script::TCustomParam* w = man.Eval(ExprAt(kWipe));
        // Only the low byte is used, and anything above kMaxWipe becomes wipe 0. For example, 300
        // & 0xFF = 44, which is above 38, so wipe 0 is used.
        int wipe = w ? (w->AsInt() & 0xFF) : 0;
        if (wipe > kMaxWipe) wipe = 0;
        script::TCustomParam* t = man.Eval(ExprAt(kTime));
        const int32_t time_value = t ? t->AsInt() : 0;
        // Only a positive time yields. The duration is never below 1: no time gives 1, time 0
        // gives 1 and time -5 gives 1.
        yields_ = t && time_value > 0;
        duration_ = std::max(t ? time_value : 1, 1);
        script::TCustomParam* r = man.Eval(ExprAt(kReverse));
        const bool reverse = r && r->AsBool();
        // The block field is evaluated only when it is present in the command.
        script::TCustomParam* b = fields[kBlock].present ? man.Eval(ExprAt(kBlock)) : nullptr;
        block_events_ = b && b->AsBool();
        script::TCustomParam* f = man.Eval(ExprAt(kFreeOthers));
        free_others_ = f && f->AsBool();
        script::TCustomParam* mode = man.Eval(ExprAt(kKeepMode));
        std::optional<int32_t> keep_mode;
        // Without a keep mode, no control is moved and no snapshot is taken.
        if (mode) keep_mode = mode->AsInt();
        std::vector<std::string> keep;
        // One keep expression may hold several names, one per line.
        for (const auto& e : fields[kKeep].list)
            if (script::TCustomParam* v = man.Eval(e.get())) AddLines(v->AsStr(), keep);
        // Without a world, the fields are still evaluated, but nothing moves and no wipe starts.
        if (!world) return;
        if (keep_mode) {
            // A flip without a positive time takes no snapshot. state_ 3 makes Execute finish on
            // its first call, and no wipe is started.
            if (yields_) {
                // The screen as it is, in front of everything on the old base.
                world->Draw();
                auto* snap = world->Create<TMivoImage>();
                snap->SetName(kSnapshotName);
                snap->CopyPicture(*world->CurrentBase()->GetSurface());
                snap->SetParent(world->CurrentBase());
            } else {
                state_ = 3;
            }
            // The list is copied because SetParent changes Children while the loop runs.
            std::vector<TMivoControl*> children = world->CurrentBase()->Children;
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                TMivoControl* c = *it;
                // The snapshot stays on the old base, where it covers the old picture.
                if (c->Name == kSnapshotName) continue;
                const bool listed = std::find(keep.begin(), keep.end(), c->Name) != keep.end();
                // Mode 1 moves the listed names and mode 0 moves the unlisted ones; any other mode
                // moves nothing. For example, with keep "a" and children a and b, mode 1 moves a
                // and mode 0 moves b.
                const bool selected = (*keep_mode == 1 && listed) || (*keep_mode == 0 && !listed);
                if (selected) c->SetParent(world->OtherBase());
            }
        }
        if (state_ == 3) return;
        // The wipe starts on the base index unchanged; Finish switches to the other index later.
        // Prepare runs only after all optional parameters and the source name are set.
        if (TCustomWipe* wp = world->SetCurrentBase(world->Current, wipe, duration_, 0, true, reverse)) {
            if (script::TCustomParam* p0 = man.Eval(ExprAt(kParam0))) wp->SetParam(0, p0->AsInt());
            if (script::TCustomParam* p1 = man.Eval(ExprAt(kParam1))) wp->SetParam(1, p1->AsInt());
            if (fields[kSource].present)
                if (script::TCustomParam* src = man.Eval(ExprAt(kSource))) wp->SetName(src->AsStr());
            wp->Prepare();
        }
    }

    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        switch (state_) {
            // The first call only advances the state, so the clock is read one step later.
            case 0: state_ = 1; return;
            case 1:
                start_ = man.Host().GameClock();
                state_ = 2;
                return;
            case 2: {
                // Each step passes the elapsed time to the wipe. For example, with duration 500
                // and start 1000, a clock of 1200 gives elapsed 200, and a clock of 1500 gives
                // 500, which ends the flip.
                const int32_t elapsed = man.Host().GameClock() - start_;
                if (elapsed < duration_) {
                    if (TMivoBaseList* w = man.Host().World())
                        w->SetCurrentBase(w->Current, 0, duration_, elapsed, false, false);
                    return;
                }
                break;
            }
            default: break;
        }
        // This is reached once the duration has passed, or at once for state 3.
        Finish(man, false);
        ++pc;
    }

    // now = true makes Finish destroy the freed controls at once instead of scheduling them.
    void Abort(TCallMan& man) override { Finish(man, true); }

    void SaveState(TStream& s) const override {
        TCommand::SaveState(s);
        // Only the two flags are stored; the state, duration and start time are not.
        WriteByte(s, block_events_ ? 1 : 0);
        WriteByte(s, free_others_ ? 1 : 0);
    }
    void LoadState(TStream& s) override {
        // A tag below 100 marks a record without the flags, and they keep their current values.
        if (ReadStateTag(s) < 100) return;
        block_events_ = ReadByte(s) != 0;
        free_others_ = ReadByte(s) != 0;
    }

private:
    static constexpr int kMaxWipe = 38;

    // The other base comes forward at once; the snapshot goes, and with
    // free-others everything on the old base but its cabinets.
    void Finish(TCallMan& man, bool now) {
        TMivoBaseList* world = man.Host().World();
        if (!world) return;
        TMivoBase* old = world->CurrentBase();
        // Current ^ 1 switches between base 0 and base 1. old was taken before the switch, so it
        // still names the base being left.
        world->SetCurrentBase(world->Current ^ 1, 0, 0, 0, true, false);
        if (TMivoControl* snap = world->FindParent(kSnapshotName)) snap->ScheduleDestroy();
        if (!free_others_) return;
        // The list is copied because destroying controls changes Children.
        std::vector<TMivoControl*> children = old->Children;
        for (TMivoControl* c : children) {
            // Cabinets stay on the old base even with free-others.
            if (c->IsCabinet()) continue;
            if (now)
                world->Destroy(c);
            else
                c->ScheduleDestroy();
        }
    }

    int state_ = 0;
    bool yields_ = false;
    bool block_events_ = false;
    bool free_others_ = false;
    int32_t duration_ = 1;
    int32_t start_ = 0;
};

std::unique_ptr<TCommand> CreateFlipCommand(uint8_t raw) { return std::make_unique<TComFlip>(raw); }

}  // namespace mivo
