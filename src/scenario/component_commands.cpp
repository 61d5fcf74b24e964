/*
 * Implements the commands that act on components in the host's world: creating a component of the
 * kind its code maps to, getting or setting one property, deleting, closing a menu, and moving
 * children between a base and a cabinet. Each Execute advances pc first, so a command that finds
 * nothing still moves on. New components take their properties from field 0's property block,
 * which ApplyPropertyBlock applies in PropertyBlockOrder, filling empty slots from
 * CreationDefault. CreateComponentCommand returns null for codes that belong elsewhere.
 */
#include "scenario/component_commands.hpp"

#include <algorithm>
#include <array>

#include "components/effects/particle.hpp"
#include "components/pictures/custom_images.hpp"
#include "components/world/base_list.hpp"
#include "components/world/cabinet.hpp"
#include "components/world/property_dispatch.hpp"
#include "core/error.hpp"
#include "scenario/call_man.hpp"
#include "script/param_collection.hpp"

namespace mivo {

using script::TCustomParam;

namespace {

TMivoBaseList& World(TCallMan& man) {
    TMivoBaseList* w = man.Host().World();
    // Every command here needs a world and throws when the host has none.
    if (!w) throw Error("コンポーネントがありません");
    return *w;
}

std::string EvalStr(TCallMan& man, script::TMivoParser* e) {
    TCustomParam* v = man.Eval(e);
    // A missing result reads as an empty string.
    return v ? v->AsStr() : std::string();
}

// A property's value at creation when its expression yields nothing.
std::unique_ptr<TCustomParam> CreationDefault(int id) {
    // Starts from a fresh value of the property's kind; only the ids listed below get a value set,
    // and all others keep what MakeParam gives.
    auto p = script::MakeParam(PropertyInfoOf(id).kind);
    switch (id) {
        case PR_ZOOMX:
        case PR_ZOOMY:
        case PR_TEXTDELAY:
            p->SetInt(256);
            break;
        case PR_COLOR:
        case PR_BORDERCOLOR:
        case PR_HOVERCOLOR:
            p->SetInt(-1);
            break;
        case PR_ALPHA:
            p->SetInt(255);
            break;
        case PR_FONTHEIGHT:
            p->SetInt(16);
            break;
        case PR_VOLUME:
            p->SetInt(1000);
            break;
        case PR_WAVELEN:
            p->SetInt(100);
            break;
        case PR_COLCOUNT:
        case PR_ROWCOUNT:
        case PR_AMP:
        case PR_SMALLCHANGE:
        case PR_LARGECHANGE:
        case PR_GLYPHWIDTH:
        case PR_GLYPHHEIGHT:
            p->SetInt(1);
            break;
        case PR_VISIBLE:
        case PR_OVERLAY:
        case PR_FONTCHANGEABLED:
            p->SetBool(true);
            break;
        default:
            break;
    }
    return p;
}

script::TMivoParser* BlockExpr(const TCommand& cmd, size_t field, int id) {
    // Null when the block has no slot for id, or when its slot holds no expression.
    for (const auto& [b, e] : cmd.fields[field].props)
        if (b == id) return e.get();
    return nullptr;
}

bool HasSlot(const TCommand& cmd, size_t field, int id) {
    // Unlike BlockExpr, this is true for a slot with no expression, which ApplyPropertyBlock then
    // fills from CreationDefault.
    for (const auto& [b, e] : cmd.fields[field].props)
        if (b == id) return true;
    return false;
}

// ---- creating commands ------------------------------------------------------------------------

}  // namespace

int KindOfCommand(int code) {
    // LT_NONE means the code is not a create command; CreateComponentCommand relies on this.
    switch (code) {
        case cmBoxNew:
            return LT_BOX;
        case cmImgNew:
            return LT_IMAGES;
        case cmMesNew:
            return LT_MES;
        case cmTimer:
            return LT_TIMER;
        case cmMovie:
            return LT_VIDEO;
        case cmCinema:
            return LT_CINEMA;
        case cmCaption:
            return LT_LABEL;
        case cmMenu:
            return LT_MENU;
        case cmButton:
            return LT_BUTTON;
        case cmParticleNew:
            return LT_PARTICLE;
        case cmFireNew:
            return LT_FIRE;
        case cmSound:
            return LT_SOUND;
        case cmEditNew:
            return LT_EDIT;
        case cmMemoNew:
            return LT_MEMO;
        case cmMapImgNew:
            return LT_MAPIMG;
        case cmWaveNew:
            return LT_WAVE;
        case cmTileNew:
            return LT_TILE;
        case cmSliderNew:
            return LT_SLIDER;
        case cmScrollbarNew:
            return LT_SCROLLBAR;
        case cmGaugeNew:
            return LT_GAUGE;
        case cmCGCaption:
            return LT_CGLABEL;
        case cmPrevMenuNew:
            return LT_PREVMENU;
        default:
            return LT_NONE;
    }
}

namespace {

class TComCreate : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        TMivoBaseList& world = World(man);
        const int kind = KindOfCommand(Code());
        TMivoComponent* made = world.CreateByKind(kind);
        // A kind the world cannot create yet is traced, reported to the host as lacking, and
        // passed over.
        if (!made) {
            if (man.Host().Tracing())
                man.Host().Trace(std::string("  (") + Spec().name + ": the kind " +
                                 ComponentKindInfoOf(kind).name +
                                 " cannot be created yet; passed over)");
            man.Host().Lacking(std::string("components of kind ") + ComponentKindInfoOf(kind).name +
                               " (" + Spec().name + ")");
            return;
        }
        // A control lies on the current base until the block says otherwise.
        if (TMivoControl* c = made->AsControl(); c && !HasSlot(*this, 0, PR_PARENT))
            c->SetParent(world.CurrentBase());
        // A picture keeps its delay expression: it is the last frame's
        // extra wait, evaluated each time the last frame comes.
        if (auto* images = dynamic_cast<TMivoCustomImages*>(made); images && Code() == cmImgNew)
            if (script::TMivoParser* delay = BlockExpr(*this, 0, PR_DELAY)) {
                // The component gets its own parser, assigned from the block's expression.
                images->LastFrameWait = std::make_unique<script::TMivoParser>();
                images->LastFrameWait->Assign(*delay);
            }
        // A particle emitter keeps where and how often its particles appear
        // as expressions of its own, evaluated at every emission.
        if (auto* emitter = dynamic_cast<TMivoParticle*>(made)) {
            const std::pair<std::unique_ptr<script::TMivoParser>*, int> exprs[] = {
                {&emitter->XExpr, PR_APPEARX},
                {&emitter->YExpr, PR_APPEARY},
                {&emitter->IntervalExpr, PR_DELAY}};
            for (const auto& [into, id] : exprs)
                if (script::TMivoParser* e = BlockExpr(*this, 0, id)) {
                    *into = std::make_unique<script::TMivoParser>();
                    (*into)->Assign(*e);
                }
        }
        // Runs after the parent and kept expressions are in place.
        ApplyPropertyBlock(man, *this, 0, *made);
        // Sounds and movies start once their properties are set: faded in
        // when they have a fade time.
        if (Code() == cmSound || Code() == cmMovie) made->SetPlayState(made->GetDelay() != 0 ? LP_PLAYFADE : LP_PLAY);
        // A menu opens once its items and looks are set (rolling over its
        // delay, at once without one).
        if (Code() == cmMenu) made->SetPlayState(LP_PLAYFADE);
    }
};

class TComMenuClose : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        // Only a component of kind LT_MENU is faded out; a different component with the name is
        // left alone.
        if (TMivoComponent* c = World(man).FindObject(EvalStr(man, ExprAt(0))))
            if (c->GetCompoType() == LT_MENU) c->SetPlayState(LP_STOPFADE);
    }
};

// ---- property commands ------------------------------------------------------------------------

// The component named by field 0 and the property number of field 1; null
// when no component has the name, an error when there is no property.
TMivoComponent* PropertyTarget(TCallMan& man, const TCommand& cmd, int32_t& id) {
    TMivoComponent* c = World(man).FindObject(EvalStr(man, cmd.ExprAt(0)));
    if (!c) return nullptr;
    TCustomParam* p = man.Eval(cmd.ExprAt(1));
    if (!p) throw Error("プロパティ指定が不正です");
    // The property number is the integer reading of field 1's value.
    id = p->AsInt();
    return c;
}

class TComGetProp : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        int32_t id = 0;
        TMivoComponent* c = PropertyTarget(man, *this, id);
        if (!c) return;
        // Field 2 names the variable; an unknown variable name means nothing is read.
        if (auto* item = man.Vars().Find(StrAt(2))) GetProp(item->P(), *c, id);
    }
};

class TComSetProp : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        int32_t id = 0;
        TMivoComponent* c = PropertyTarget(man, *this, id);
        if (!c) return;
        // An expression that yields nothing leaves the property unchanged.
        if (TCustomParam* v = man.Eval(ExprAt(2))) SetProp(*c, id, *v);
    }
};

class TComObjDel : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        std::string name = EvalStr(man, ExprAt(0));
        // An empty name returns before any lookup.
        if (name.empty()) return;
        TMivoComponent* c = World(man).FindObject(name);
        // The bases stay whatever a script names.
        if (c && !c->IsBase()) c->ScheduleDestroy();
    }
};

// ---- cabinets ----------------------------------------------------------------------------------

class TComCabinet : public TCommand {
  public:
    using TCommand::TCommand;

  protected:
    // The name lists and the invert flag: whether a child is selected.
    struct Selection {
        bool invert = false;
        std::vector<std::string> names;
        bool Selects(const std::string& name) const {
            bool listed = std::find(names.begin(), names.end(), name) != names.end();
            // With invert false, only listed names are selected; with invert true, every name
            // except the listed ones is.
            return listed != invert;
        }
    };
    // Field 1 is the invert expression and field 2 the list of name expressions.
    Selection Select(TCallMan& man) const {
        Selection s;
        TCustomParam* inv = man.Eval(ExprAt(1));
        s.invert = inv && inv->AsBool();
        for (const auto& e : fields[2].list) s.names.push_back(EvalStr(man, e.get()));
        return s;
    }
    std::string CabinetName(TCallMan& man) const {
        return EvalStr(man, BlockExpr(*this, 0, PR_NAME));
    }
    static void MoveSelected(TMivoControl& from, TMivoControl& to, const Selection& sel) {
        // Walks a copy, from the last child back, since reparenting may change from.Children
        // during the loop.
        std::vector<TMivoControl*> children = from.Children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (sel.Selects((*it)->Name)) (*it)->SetParent(&to);
    }
};

class TComSaveCabinet : public TComCabinet {
  public:
    using TComCabinet::TComCabinet;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        TMivoBaseList& world = World(man);
        std::string name = CabinetName(man);
        TMivoComponent* found = world.FindObject(name);
        // An existing cabinet with the name is reused. Otherwise a new one is created, named when
        // a name was given, and placed on base 0.
        TMivoControl* cab = found && found->IsCabinet() ? found->AsControl() : nullptr;
        if (!cab) {
            cab = world.CreateByKind(LT_CABINET)->AsControl();
            if (!name.empty()) cab->SetName(name);
            cab->SetParent(world.GetBaseByIndex(0));
        }
        // The selected children are moved from OtherBase into the cabinet.
        MoveSelected(*world.OtherBase(), *cab, Select(man));
        // A cabinet left with no children is scheduled for destruction.
        if (cab->Children.empty()) cab->ScheduleDestroy();
    }
};

class TComLoadCabinet : public TComCabinet {
  public:
    using TComCabinet::TComCabinet;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        TMivoBaseList& world = World(man);
        TMivoComponent* found = world.FindObject(CabinetName(man));
        // A missing name, or one belonging to a non-cabinet, does nothing.
        if (!found || !found->IsCabinet()) return;
        TMivoControl* cab = found->AsControl();
        // Selected children return from the cabinet to OtherBase, and the cabinet goes once it is
        // empty.
        MoveSelected(*cab, *world.OtherBase(), Select(man));
        if (cab->Children.empty()) cab->ScheduleDestroy();
    }
};

template <class T>
std::unique_ptr<TCommand> Make(uint8_t raw) {
    return std::make_unique<T>(raw);
}

}  // namespace

const std::array<uint8_t, 166>& PropertyBlockOrder() {
    // Built once on first use. It fills all 166 slots, holding each id from 0 to 165 exactly once,
    // in the order ApplyPropertyBlock applies them.
    static const std::array<uint8_t, 166> order = [] {
        std::array<uint8_t, 166> o{};
        size_t n = 0;
        auto add = [&](int from, int to) {
            for (int i = from; i <= to; ++i) o[n++] = static_cast<uint8_t>(i);
        };
        // add(id, id) appends a single id.
        for (int id : {0, 1, 2, 7, 132, 100, 5, 6, 3, 4, 8, 157}) add(id, id);
        add(9, 14);
        add(159, 160);
        add(15, 24);
        add(153, 156);
        for (int id : {25, 26, 165}) add(id, id);
        add(27, 29);
        add(162, 162);
        add(30, 79);
        add(161, 161);
        add(80, 99);
        add(101, 131);
        add(133, 152);
        for (int id : {158, 163, 164}) add(id, id);
        return o;
    }();
    return order;
}

void ApplyPropertyBlock(TCallMan& man, const TCommand& cmd, size_t field, TMivoComponent& target) {
    TMivoBaseList* world = man.Host().World();
    for (uint8_t id : PropertyBlockOrder()) {
        // Only ids with a slot in the block are applied.
        if (!HasSlot(cmd, field, id)) continue;
        // The particle emitter keeps these two expressions for itself.
        if (id == PR_APPEARX || id == PR_APPEARY) continue;
        TCustomParam* v = man.Eval(BlockExpr(cmd, field, id));
        std::unique_ptr<TCustomParam> fallback;
        if (!v) {
            // The fallback is owned for this iteration only, so v stays valid until the property
            // is set.
            fallback = CreationDefault(id);
            v = fallback.get();
        }
        switch (id) {
            case PR_NAME:
                // An empty name leaves the component's name unchanged.
                if (std::string name = v->AsStr(); !name.empty()) target.SetName(name);
                break;
            case PR_PARENT: {
                TMivoControl* c = target.AsControl();
                // A non-control target, or no world, skips parenting; an unknown parent name puts
                // the control on the current base.
                if (!c || !world) break;
                TMivoControl* parent = world->FindParent(v->AsStr());
                c->SetParent(parent ? parent : world->CurrentBase());
                break;
            }
            case PR_TEXT:
                target.SetText(v->AsStr());
                break;
            default:
                SetProp(target, id, *v);
                break;
        }
    }
}

std::unique_ptr<TCommand> CreateComponentCommand(uint8_t raw) {
    const int code = raw & 0x7F;
    // Any code that maps to a component kind becomes a create command before the switch is
    // consulted.
    if (KindOfCommand(code) != LT_NONE) return Make<TComCreate>(raw);
    switch (code) {
        case cmGetProp:
            return Make<TComGetProp>(raw);
        case cmSetProp:
            return Make<TComSetProp>(raw);
        case cmObjDel:
            return Make<TComObjDel>(raw);
        case cmMenuClose:
            return Make<TComMenuClose>(raw);
        case cmSaveCabinet:
            return Make<TComSaveCabinet>(raw);
        case cmLoadCabinet:
            return Make<TComLoadCabinet>(raw);
        case cmFlip:
            return CreateFlipCommand(raw);
        default:
            // Null lets CreateCommand try the next subsystem's factory.
            return nullptr;
    }
}

}  // namespace mivo
