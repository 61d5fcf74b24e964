// The system variables and functions the player answers: input through the
// world, the call in progress, the screen, the focus and the components.
#include "components/world/base_list.hpp"
#include "components/text/histories.hpp"
#include "components/pictures/vusk_collection.hpp"
#include "graphics/screen_manager.hpp"
#include "media/media_system.hpp"
#include "media/midi_items.hpp"
#include "scenario/component_functions.hpp"
#include "scenario/game_state_functions.hpp"
#include "scenario/project.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"
#include "script/system_vars.hpp"
#include "text/fontpixels.hpp"

namespace mivo {

namespace {

// The MIDI manager while it has its sequencer; null otherwise.
TMidiManager* MidiOf(TMivoBaseList& world) {
    // This is null when the host has no media system, the media system has no MIDI manager, or the
    // manager has no player.
    TMediaSystem* media = world.Host().Media();
    TMidiManager* midi = media ? media->Midi() : nullptr;
    return midi && midi->GetPlayer() ? midi : nullptr;
}

}  // namespace

// Table variables use element to pick their entry. An index not listed leaves out untouched.
void TProject::ReadSystem(int index, int32_t element, script::TCustomParam& out) {
    using namespace script;
    TMivoBaseList& world = ctx_.world;
    const TMivoBase& base = *world.CurrentBase();
    // Key tables: 256 keys, then the wheel down and up of this frame.
    auto key_table = [&](const std::array<uint8_t, 256>& keys) {
        // Elements 0 to 255 are keys, 256 and 257 are the wheel, and any other element reads
        // false. This matches the 258 that SystemCount gives.
        if (element >= 0 && element < 256) return keys[static_cast<size_t>(element)] != 0;
        if (element == 256) return base.WheelDown;
        if (element == 257) return base.WheelUp;
        return false;
    };
    switch (index) {
        case SV_LCLICK:
            out.SetBool(base.LeftPress);
            break;
        case SV_RCLICK:
            out.SetBool(base.RightPress);
            break;
        // Held, unless a component took the press.
        case SV_LPUSH:
            // Unlike SV_LCLICK, the held state also checks whether a component captured the
            // button.
            out.SetBool(base.LeftHeld && !(base.CaptureFlags & TMivoBase::kCaptureLeft));
            break;
        case SV_RPUSH:
            out.SetBool(base.RightHeld && !(base.CaptureFlags & TMivoBase::kCaptureRight));
            break;
        case SV_MOUSEX:
            out.SetInt(base.MouseX);
            break;
        case SV_MOUSEY:
            out.SetInt(base.MouseY);
            break;
        case SV_KEYPUSH:
            out.SetBool(key_table(world.KeyHeld));
            break;
        case SV_KEYCLICK:
            out.SetBool(key_table(world.KeyTypedSeen));
            break;
        case SV_KEYREPEAT:
            out.SetBool(key_table(world.KeyRepeatSeen));
            break;
        case SV_WHEELDOWN:
            out.SetBool(base.WheelDown);
            break;
        case SV_WHEELUP:
            out.SetBool(base.WheelUp);
            break;
        case SV_FULLSCR:
            out.SetBool(ctx_.state.full_screen);
            break;
        case SV_FONTS:
            out.SetStr(ctx_.fonts ? FontNamesText(*ctx_.fonts, false) : std::string());
            break;
        case SV_FIXEDFONTS:
            out.SetStr(ctx_.fonts ? FontNamesText(*ctx_.fonts, true) : std::string());
            break;
        case SV_ACTIVECOMPO:
            out.SetStr(world.Focus() ? world.Focus()->Name : std::string());
            break;
        case SV_SOUNDON:
            out.SetBool(world.SoundOn);
            break;
        case SV_MIDIPORT: {
            TMidiManager* midi = MidiOf(world);
            out.SetStr(midi ? midi->GetCurrentPortName() : std::string());
            break;
        }
        case SV_MIDIPORTS: {
            TMidiManager* midi = MidiOf(world);
            // A port index outside the manager's range reads as empty text.
            out.SetStr(midi && element >= 0 && element < midi->GetPortCount() ? midi->GetPortName(element)
                                                                                : std::string());
            break;
        }
        case SV_CGDITHER: {
            TVuskCollection* images = world.Host().Images();
            // This reads true for any non-zero cache mode; writing sets the mode to 1 or 0.
            out.SetBool(images && images->CacheMode() != 0);
            break;
        }
        case SV_DISPLAYMODECOUNT:
            out.SetInt(screen_ ? screen_->ModeCount() : 0);
            break;
        case SV_DISPLAYMODEINDEX:
            // It reads -1 when there is no screen manager.
            out.SetInt(screen_ ? screen_->chosen_mode : -1);
            break;
        case SV_PARAMCOUNT:
            out.SetInt(callman_ ? callman_->ArgumentCount() : 0);
            break;
        case SV_PARAMSTR:
            out.SetStr(callman_ ? callman_->Argument(element) : std::string());
            break;
        case SV_SENDER:
            out.SetStr(callman_ ? callman_->SenderName() : std::string());
            break;
        case SV_SCRWIDTH:
            out.SetInt(setting_.screen_width);
            break;
        case SV_SCRHEIGHT:
            out.SetInt(setting_.screen_height);
            break;
        case SV_TICKCOUNT:
            // Every read of either clock variable is counted in ctx_.vars.ClockReads before the
            // value is given.
            ++ctx_.vars.ClockReads;
            out.SetInt(ctx_.state.clock.Now());
            break;
        case SV_UPDATECOUNT:
            ++ctx_.vars.ClockReads;
            out.SetInt(update_count);
            break;
        case SV_TITLE:
            out.SetStr(setting_.name);
            break;
        case SV_STACKCOUNT:
            out.SetInt(callman_ ? callman_->stack.Count() : 0);
            break;
        case SV_HISTORYCOUNT:
        case SV_HISTORYMAXCOUNT: {
            TMivoHistoryFormatManager* h = world.Host().Histories();
            const TMivoNewHistory* history = h ? &h->Default().History : nullptr;
            // It reads 0 when the host has no history manager.
            out.SetInt(!history                   ? 0
                       : index == SV_HISTORYCOUNT ? history->Count()
                                                  : history->MaxCount);
            break;
        }
        default:
            break;
    }
}

// Variables not listed here are read-only, and a write to them does nothing.
void TProject::WriteSystem(int index, const script::TCustomParam& value) {
    using namespace script;
    TMivoBaseList& world = ctx_.world;
    TMivoBase& base = *world.CurrentBase();
    switch (index) {
        case SV_LCLICK:
            base.LeftPress = value.AsBool();
            break;  // FALSE consumes a click
        case SV_RCLICK:
            base.RightPress = value.AsBool();
            break;
        case SV_MOUSEX:
        case SV_MOUSEY: {
            // The pointer moves; the other coordinate stays.
            int32_t x = index == SV_MOUSEX ? value.AsInt() : base.MouseX;
            int32_t y = index == SV_MOUSEY ? value.AsInt() : base.MouseY;
            // Bases 0 and 1 both take the new position. Moved is set when either coordinate
            // changes and stays set if it was already. For example, a base at (10,20) that is
            // written SV_MOUSEX 15 moves to (15,20) with Moved true.
            for (int i = 0; i < 2; ++i) {
                TMivoBase* b = world.GetBaseByIndex(i);
                b->Moved = b->Moved || b->MouseX != x || b->MouseY != y;
                b->MouseX = x, b->MouseY = y;
            }
            if (ctx_.window.move_cursor) ctx_.window.move_cursor(x, y);
            break;
        }
        case SV_FULLSCR:
            if (ctx_.window.set_full_screen) ctx_.window.set_full_screen(value.AsBool());
            break;
        case SV_ACTIVECOMPO: {
            // Only a shown control that takes keys gets the focus.
            TMivoComponent* o = world.FindObject(value.AsStr());
            TMivoControl* c = o ? o->AsControl() : nullptr;
            // A base, a hidden control, a paused control or one without a key handler leaves the
            // focus where it was.
            if (c && !c->IsBase() && c->IsShown() && c->HandleKey && !c->GetPaused())
                world.SetFocus(c);
            break;
        }
        case SV_SOUNDON:
            world.SetSoundOn(value.AsBool());
            break;
        case SV_CGDITHER: {
            // Every picture is decoded again for the new mode, and all redrawn.
            TVuskCollection* images = world.Host().Images();
            const uint8_t mode = value.AsBool() ? 1 : 0;
            // When the mode is unchanged, or there are no images, nothing is released. Surfaces
            // are released before the mode changes and restored after, so they are rebuilt in the
            // new mode.
            if (!images || images->CacheMode() == mode) break;
            world.ReleaseSurfaces();
            images->SetCacheMode(mode);
            world.RestoreSurfaces();
            break;
        }
        case SV_MIDIPORT:
            if (TMidiManager* midi = MidiOf(world)) midi->SetPortName(value.AsStr());
            break;
        case SV_HISTORYMAXCOUNT:
            if (TMivoHistoryFormatManager* h = world.Host().Histories())
                h->Default().History.MaxCount = value.AsInt();
            break;
        case SV_DISPLAYMODEINDEX:
            if (!screen_) break;
            // The index is stored as written. The window's apply_display_mode hook, when set, is
            // what acts on it.
            screen_->chosen_mode = value.AsInt();
            if (ctx_.window.apply_display_mode) ctx_.window.apply_display_mode();
            break;
        default:
            break;
    }
}

// This gives the number of entries of each table variable: the call's argument count, 258 for the
// key tables (256 keys and two wheel entries), and the MIDI port count. Any other index gives 0.
int32_t TProject::SystemCount(int index) {
    switch (index) {
        case script::SV_PARAMSTR:
            return callman_ ? callman_->ArgumentCount() : 0;
        case script::SV_KEYPUSH:
        case script::SV_KEYCLICK:
        case script::SV_KEYREPEAT:
            return 258;
        case script::SV_MIDIPORTS: {
            TMidiManager* midi = MidiOf(ctx_.world);
            return midi ? midi->GetPortCount() : 0;
        }
        default:
            return 0;
    }
}

uint8_t TProject::PropertyKind(int id) {
    // An id outside 0 to kPropertyIds-1 gives kind 4.
    return id >= 0 && id < kPropertyIds ? PropertyInfoOf(id).kind : uint8_t{4};
}

bool TProject::CallFunction(int index, script::TParamCollectionItem& target,
                            std::span<script::TCustomParam* const> args) {
    script::TFuncCall call(ctx_.funcs, target, args);
    call.index = index;
    // Component functions are tried first, then the game-state, file and screen tables in that
    // order, and the first that handles the call ends the search.
    if (CallComponentFunction(ctx_.world, call) ||
        CallProjectFunction(GameStateFunctions(), *this, call) ||
        CallProjectFunction(FileFunctions(), *this, call) ||
        CallProjectFunction(ScreenFunctions(), *this, call))
        return true;
    // When none handles the call, Lacking is told the function's name and the call returns false.
    Lacking(std::string("the function \"") + script::SysFunction(index).name + "\"");
    return false;
}

bool TProject::ProvidesFunction(int index) {
    // The range is checked before SysFunction is asked for the entry. A function counts as
    // provided when it has its own run or any handler table has it.
    if (index < 0 || index >= script::kSysFuncCount) return false;
    return script::SysFunction(index).run || ProvidesComponentFunction(index) ||
           HasProjectFunction(GameStateFunctions(), index) ||
           HasProjectFunction(FileFunctions(), index) ||
           HasProjectFunction(ScreenFunctions(), index);
}

}  // namespace mivo
