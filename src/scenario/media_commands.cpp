#include "scenario/media_commands.hpp"

#include "components/world/base_list.hpp"
#include "components/media/prop_motion.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "media/media_system.hpp"
#include "scenario/call_man.hpp"

namespace mivo {

using script::TCustomParam;

namespace {

TMivoBaseList* WorldOf(TCallMan& man) { return man.Host().World(); }

std::string EvalStr(TCallMan& man, script::TMivoParser* e) {
    TCustomParam* v = man.Eval(e);
    return v ? v->AsStr() : std::string();
}

// A command that acts once on the world and goes on; nothing without one.
class TComOnWorld : public TCommand {
public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        if (TMivoBaseList* world = WorldOf(man)) Run(man, *world);
    }

protected:
    virtual void Run(TCallMan& man, TMivoBaseList& world) = 0;
};

// Plays a sound or movie again from its start.
class TComMediaPlay : public TComOnWorld {
public:
    using TComOnWorld::TComOnWorld;

protected:
    void Run(TCallMan& man, TMivoBaseList& world) override {
        if (TMivoComponent* c = world.FindObject(EvalStr(man, ExprAt(0)))) c->Replay();
    }
};

// Stops a sound or movie, or fades it out over a time; with the wait flag
// the page stays until the faded component is gone.
class TComMovieStop : public TCommand {
public:
    using TCommand::TCommand;
    bool WantsYield() const override { return waiting_; }
    bool BlocksEvents() const override { return block_events_; }

    void Start(TCallMan& man) override {
        TCustomParam* b = fields[3].present ? man.Eval(ExprAt(3)) : nullptr;
        block_events_ = b && b->AsBool();
        waiting_ = false;
        target_ = nullptr;
        TMivoBaseList* world = WorldOf(man);
        world_ = world;
        const std::string name = EvalStr(man, ExprAt(0));
        if (name.empty() || !world) return;
        target_ = world->FindObject(name);
        if (!target_) return;
        TCustomParam* t = man.Eval(ExprAt(1));
        const int32_t time = t ? t->AsInt() : 0;
        if (time > 0) {
            const std::string source = target_->GetSource();
            TMediaSystem* media = world->Host().Media();
            const bool found = source.rfind("CD_", 0) == 0 || !media || media->SourceExists(source);
            const int32_t state = target_->GetPlayState();
            if (!found || (state != LP_PLAY && state != LP_PLAYFADE)) {
                target_ = nullptr;
            } else {
                target_->SetDelay(time);
                target_->SetPlayState(LP_STOPFADE);
            }
        } else {
            target_->SetPlayState(LP_STOP);
            target_->ScheduleDestroy();
            target_ = nullptr;
        }
        TCustomParam* w = man.Eval(ExprAt(2));
        waiting_ = w && w->AsBool();
    }

    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        TMivoBaseList* world = WorldOf(man);
        world_ = world;
        if (world && !target_name_.empty()) {
            // The target of a loaded state, found once the world is there again.
            target_ = world->FindObject(target_name_);
            target_name_.clear();
        }
        if (target_ && waiting_ && world && world->IsRegistered(target_)) {
            man.run_on = 0;
            return;
        }
        ++pc;
    }

    void SaveState(TStream& s) const override {
        TCommand::SaveState(s);
        // A target still to be found again (a handler ran since the last
        // save of this state) is kept by the name it was saved under.
        // The world is asked by address: a target that has gone is never
        // looked into.
        const bool alive = target_ && world_ && world_->IsRegistered(target_);
        WriteStr(s, alive ? target_->Name : target_ ? std::string() : target_name_);
        WriteBool(s, waiting_);
        WriteBool(s, block_events_);
    }
    void LoadState(TStream& s) override {
        const int v = ReadStateTag(s);
        target_name_ = ReadStr(s);
        target_ = nullptr;
        waiting_ = ReadBool(s);
        if (v > 99) block_events_ = ReadBool(s);
    }
private:
    TMivoComponent* target_ = nullptr;
    TMivoBaseList* world_ = nullptr;  // where target_ lives
    std::string target_name_;
    bool waiting_ = false, block_events_ = false;
};

// Creates a property motion.
class TComPropMotion : public TComOnWorld {
public:
    using TComOnWorld::TComOnWorld;

protected:
    void Run(TCallMan& man, TMivoBaseList& world) override {
        auto* motion = static_cast<TMivoPropMotion*>(world.CreateByKind(LT_PROPMOTION));
        if (std::string name = EvalStr(man, ExprAt(0)); !name.empty()) motion->SetName(name);
        if (std::string target = EvalStr(man, ExprAt(1)); !target.empty()) motion->TargetName = target;
        TCustomParam* id = man.Eval(ExprAt(2));
        if (!id) throw Error("プロパティ指定が不正です");
        const int32_t n = id->AsInt();
        motion->PropId = static_cast<uint8_t>(n >= 0 && n < 256 ? n : 255);
        if (TCustomParam* v = man.Eval(ExprAt(3))) motion->EndValue = v->AsFloat();
        if (TCustomParam* t = man.Eval(ExprAt(4))) motion->Duration = t->AsInt();
        if (TCustomParam* k = man.Eval(ExprAt(5))) motion->Mode = static_cast<uint8_t>(k->AsInt());
        if (fields[6].present)
            if (TCustomParam* l = man.Eval(ExprAt(6))) motion->Loop = l->AsBool();
    }
};

template <class T>
std::unique_ptr<TCommand> Make(uint8_t raw) {
    return std::make_unique<T>(raw);
}

}  // namespace

std::unique_ptr<TCommand> CreateMediaCommand(uint8_t raw) {
    switch (raw & 0x7F) {
        case cmMediaPlay: return Make<TComMediaPlay>(raw);
        case cmMovieStop: return Make<TComMovieStop>(raw);
        case cmPropMotion: return Make<TComPropMotion>(raw);
        default: return nullptr;
    }
}

}  // namespace mivo
