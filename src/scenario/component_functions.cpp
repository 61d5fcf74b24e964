/*
 * Answers the script's component functions. CallComponentFunction first checks the call's index
 * against the name table in ProvidesComponentFunction, then dispatches on the function name to
 * small helpers. The item functions go through CallItemFunction, which returns false for names it
 * does not own, so the chain of name tests carries on past it. Most functions first look up their
 * component through AnyComponent or ControlNamed. When nothing is found, a function either leaves
 * the call's result unset or answers FALSE or -1.
 */
#include "scenario/component_functions.hpp"

#include <algorithm>
#include <cstdlib>

#include "components/text/histories.hpp"
#include "components/world/base_list.hpp"
#include "components/world/property_dispatch.hpp"
#include "core/sjis.hpp"
#include "core/text_lines.hpp"

namespace mivo {

using script::TFuncCall;

// Any component at all is resolved by the world's FindObject, controls or not.
TMivoComponent* AnyComponent(TMivoBaseList& world, const std::string& name) {
    return world.FindObject(name);
}

// The two base aliases come first. Any other name is then compared exactly, with case counting,
// against the registry. The first entry with that name that is a control and not scheduled for
// destroy wins; a non-control of that name is passed over and the scan goes on.
TMivoControl* ControlNamed(TMivoBaseList& world, const std::string& name) {
    if (name.empty() || name == TMivoBaseList::BaseName(0)) return world.CurrentBase();
    if (name == "\x01" || name == TMivoBaseList::BaseName(1)) return world.OtherBase();
    for (const auto& o : world.Registry())
        if (o->Name == name && !o->IsScheduledForDestroy())
            if (TMivoControl* c = o->AsControl()) return c;
    return nullptr;
}

namespace {

// Fills variable 0 with the names of kind arg 1 (an out-of-range kind counts as 0), optionally
// those under the parent named by arg 2. The result is the count of names.
void ListCompo(TMivoBaseList& world, TFuncCall& c) {
    script::TCustomParam& out = c.Var(0);
    int kind = c.Has(1) ? c.Int(1) : 0;
    if (kind < 0 || kind >= kComponentKinds) kind = 0;
    std::vector<std::string> names;
    if (c.Has(2)) {
        TMivoComponent* parent = AnyComponent(world, c.Str(2));
        if (parent)
            world.ListNames(names, kind, parent->AsControl() ? parent->AsControl() : nullptr);
        // For a non-control parent, ListNames was given a null parent and so listed the whole
        // world; those names are dropped, so the answer is 0.
        if (parent && !parent->AsControl()) names.clear();
    } else {
        world.ListNames(names, kind, nullptr);
    }
    // An empty list leaves the variable a plain empty string rather than an array of no elements.
    if (names.empty()) {
        out.ClearDims();
        out.SetStr("");
    } else {
        out.SetDims({static_cast<int32_t>(names.size())});
        for (size_t i = 0; i < names.size(); ++i) out.SetStrAt(static_cast<int64_t>(i), names[i]);
    }
    c.SetInt(static_cast<int32_t>(names.size()));
}

// "ToClientX" and its three relatives: (x, 0) or (0, y) through the control.
void Convert(TMivoBaseList& world, TFuncCall& c, bool to_client, bool horizontal) {
    const int32_t v = c.Int(1);
    TMivoComponent* o = AnyComponent(world, c.Str(0));
    TMivoControl* ctl = o ? o->AsControl() : nullptr;
    // Without a control the value is handed back unchanged.
    if (!ctl) return c.SetInt(v);
    // The other axis is zero, and only the asked axis of the converted point is read back.
    TPoint p = horizontal ? TPoint{v, 0} : TPoint{0, v};
    p = to_client ? ctl->ScreenToClient(p) : ctl->ClientToScreen(p);
    c.SetInt(horizontal ? p.x : p.y);
}

// "IndexOfMenu": the first item equal to the text without regard to case;
// the items are the lines of the item text with the blanks around the whole
// text cut.
int32_t IndexOfItem(const TMivoComponent& o, const std::string& text) {
    const std::string all = o.GetText();
    // Only the blanks and control bytes around the whole text are cut, not those of each line. For
    // example "  Open \r\nSave\r\n" becomes "Open \r\nSave", whose items are "Open " and "Save",
    // so "open" matches no item but "open " matches 0.
    size_t b = 0, e = all.size();
    while (b < e && static_cast<uint8_t>(all[b]) <= ' ') ++b;
    while (e > b && static_cast<uint8_t>(all[e - 1]) <= ' ') --e;
    const std::vector<std::string> items = SplitLines(std::string_view(all).substr(b, e - b));
    for (size_t i = 0; i < items.size(); ++i)
        if (sjis::SameText(items[i], text)) return static_cast<int32_t>(i);
    // -1 when no item matches.
    return -1;
}

// The item functions: the index argument of a preview menu may also be a
// button's name (or a number written as text).
int32_t ItemIndex(const TMivoComponent& o, TFuncCall& c) {
    const script::TCustomParam& a = c.Arg(1);
    // Numeric arguments, and every component other than a preview menu, use the index as given.
    if (a.GetKind() != script::PT_STR || o.GetCompoType() != LT_PREVMENU) return c.Int(1);
    const std::string s = a.AsStr();
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // strtoll skips leading blanks and takes a sign, so " -2" gives -2. "3a", "" and a value
    // beyond int32 fall through to the lookup by name.
    if (!s.empty() && *end == 0 && v >= INT32_MIN && v <= INT32_MAX) return int32_t(v);
    return o.IndexOfItemName(s);
}

bool CallItemFunction(TMivoBaseList& world, TFuncCall& c, std::string_view name) {
    if (name == "GetItem") {
        // GetItem looks up controls only. A missing control still counts as handled, with no
        // result set.
        if (TMivoControl* o = ControlNamed(world, c.Str(0))) c.SetStr(o->GetItemText(c.Int(1)));
        return true;
    }
    static constexpr std::string_view kItems[] = {"GetEnabled",   "SetEnabled",  "GetVisible",
                                                  "SetVisible",   "GetSelected", "SetSelected",
                                                  "GetGroupIndex"};
    // Names outside this list return false, so CallComponentFunction goes on testing its later
    // names.
    if (std::find(std::begin(kItems), std::end(kItems), name) == std::end(kItems)) return false;
    TMivoComponent* o = AnyComponent(world, c.Str(0));
    if (!o) return true;
    const int32_t i = ItemIndex(*o, c);
    if (name == "GetEnabled") c.SetBool(o->GetItemEnabled(i));
    if (name == "SetEnabled") o->SetItemEnabled(i, c.Bool(2));
    if (name == "GetVisible") c.SetBool(o->GetItemVisible(i));
    if (name == "SetVisible") o->SetItemVisible(i, c.Bool(2));
    if (name == "GetSelected") c.SetBool(o->GetItemSelected(i));
    if (name == "SetSelected") o->SetItemSelected(i, c.Bool(2));
    if (name == "GetGroupIndex") c.SetInt(o->GetItemGroup(i));
    return true;
}

// A negative kind, or one CreateByKind does not make, answers FALSE. The name is given as passed,
// with no check for duplicates here. A control gets the control named by arg 2 as its parent, or
// the current base when arg 2 is absent or names no control.
void CreateObject(TMivoBaseList& world, TFuncCall& c) {
    const int kind = c.Int(0);
    const std::string name = c.Str(1);
    TMivoComponent* made = kind >= 0 ? world.CreateByKind(kind) : nullptr;
    if (!made) return c.SetBool(false);
    made->SetName(name);
    if (TMivoControl* ctl = made->AsControl()) {
        TMivoControl* parent = c.Has(2) ? ControlNamed(world, c.Str(2)) : nullptr;
        ctl->SetParent(parent ? parent : world.CurrentBase());
    }
    c.SetBool(true);
}

}  // namespace

bool ProvidesComponentFunction(int index) {
    // Every name the dispatch below answers: a call of another one goes on
    // to the project's other groups.
    static constexpr std::string_view kNames[] = {"GetProp",
                                                  "SetProp",
                                                  "Exists",
                                                  "ListCompo",
                                                  "ToClientX",
                                                  "ToClientY",
                                                  "ToScreenX",
                                                  "ToScreenY",
                                                  "InPrimary",
                                                  "InCabinet",
                                                  "IndexOfMenu",
                                                  "GetCheck",
                                                  "SetCheck",
                                                  "GetItem",
                                                  "GetEnabled",
                                                  "SetEnabled",
                                                  "GetVisible",
                                                  "SetVisible",
                                                  "GetSelected",
                                                  "SetSelected",
                                                  "GetGroupIndex",
                                                  "CreateObject",
                                                  "GetHistoryCount",
                                                  "GetHistoryMaxCount",
                                                  "SetHistoryMaxCount",
                                                  "DeleteObject"};
    // Indexes outside the system function table are refused before the name is read from it.
    if (index < 0 || index >= script::kSysFuncCount) return false;
    const std::string_view name = script::SysFunction(index).name;
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool CallComponentFunction(TMivoBaseList& world, TFuncCall& c) {
    if (!ProvidesComponentFunction(c.index)) return false;
    const std::string_view name = c.FunctionName();
    if (name == "GetProp") {
        // The property's value goes straight into the call's target.
        if (TMivoComponent* o = AnyComponent(world, c.Str(0))) GetProp(c.target.P(), *o, c.Int(1));
    } else if (name == "SetProp") {
        if (TMivoComponent* o = AnyComponent(world, c.Str(0))) SetProp(*o, c.Int(1), c.Arg(2));
    } else if (name == "Exists") {
        std::string n = c.Str(0);
        // An empty name answers FALSE without a lookup.
        c.SetBool(!n.empty() && AnyComponent(world, n) != nullptr);
    } else if (name == "ListCompo") {
        ListCompo(world, c);
    } else if (name == "ToClientX" || name == "ToClientY" || name == "ToScreenX" ||
               name == "ToScreenY") {
        // The first eight letters choose the direction and the last letter the axis, e.g.
        // "ToScreenY" is to_client false, horizontal false.
        Convert(world, c, name.substr(0, 8) == "ToClient", name.back() == 'X');
    } else if (name == "InPrimary") {
        std::string n = c.Str(0);
        // An empty name answers FALSE here, although ControlNamed would read it as the current
        // base.
        TMivoControl* ctl = n.empty() ? nullptr : ControlNamed(world, n);
        // True only for a control whose base is the current base and that lies outside every
        // cabinet.
        c.SetBool(ctl && ctl->GetBase() == world.CurrentBase() && !ctl->IsInCabinet());
    } else if (name == "InCabinet") {
        std::string n = c.Str(0);
        TMivoControl* ctl = n.empty() ? nullptr : ControlNamed(world, n);
        c.SetBool(ctl && ctl->IsInCabinet());
    } else if (name == "IndexOfMenu") {
        TMivoComponent* o = AnyComponent(world, c.Str(0));
        // A missing component, or one with no items, answers -1 without the text being split.
        c.SetInt(o && o->GetItemCount() > 0 ? IndexOfItem(*o, c.Str(1)) : -1);
    } else if (name == "GetCheck") {
        if (TMivoComponent* o = AnyComponent(world, c.Str(0))) c.SetBool(o->GetItemChecked(c.Int(1)));
    } else if (name == "SetCheck") {
        if (TMivoComponent* o = AnyComponent(world, c.Str(0))) o->SetItemChecked(c.Int(1), c.Bool(2));
    } else if (CallItemFunction(world, c, name)) {
    } else if (name == "CreateObject") {
        CreateObject(world, c);
    } else if (name == "GetHistoryCount" || name == "GetHistoryMaxCount" ||
               name == "SetHistoryMaxCount") {
        // Without a history manager every format counts as missing, so the result is -1 or FALSE.
        TMivoHistoryFormatManager* h = world.Host().Histories();
        TMivoHistoryFormat* f = h ? h->FindFormat(c.Str(0)) : nullptr;
        if (name == "SetHistoryMaxCount") {
            if (f) f->History.MaxCount = c.Int(1);
            c.SetBool(f != nullptr);
        } else {
            c.SetInt(!f                          ? -1
                     : name == "GetHistoryCount" ? f->History.Count()
                                                 : f->History.MaxCount);
        }
    } else if (name == "DeleteObject") {
        TMivoControl* ctl = ControlNamed(world, c.Str(0));
        // Bases are never deleted. Because the destroy is only scheduled and ControlNamed skips
        // scheduled controls, a second DeleteObject of the same name answers FALSE unless another
        // control shares that name.
        bool ok = ctl && !ctl->IsBase();
        if (ok) ctl->ScheduleDestroy();
        c.SetBool(ok);
    } else {
        return false;
    }
    return true;
}

}  // namespace mivo
