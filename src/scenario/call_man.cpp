/*
 * Runs script pages one command at a time. Start loads a page and clears the call stack. Step
 * drives StepOnce, which alternates between running commands of the current page and starting
 * waiting timer events as handler pages. Calls and handlers push TStack frames holding the page
 * name, pc, arguments, sender and a command's saved state. When a page ends, RunOne pops the
 * frame, stores any result into a variable and resumes the caller. Pages come from a
 * most-recently-used cache, and SaveToStream and LoadFromStream write and read this state in one
 * fixed order.
 */
#include "scenario/call_man.hpp"

#include <cstdio>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "scenario/command.hpp"
#include "script/mivo_parser.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

namespace mivo {

using script::TCustomParam;

namespace {

// A script that loops forever with every command running on would never
// give the frame back; past this many commands the step ends and the loop
// goes on in the next frame.
constexpr long kMaxPassesPerStep = 1000000;

// True only when a page exists and pc indexes one of its commands; pc equal to CommandCount means
// the page has run past its last command.
bool InPage(const TPage* p, int32_t pc) { return p && pc >= 0 && pc < p->CommandCount(); }

void WriteArgs(TStream& s, const std::vector<std::string>& args) {
    // The count goes first and the strings follow, which is the layout ReadArgs expects.
    WriteInt32(s, static_cast<int32_t>(args.size()));
    for (const auto& a : args) WriteStr(s, a);
}

std::vector<std::string> ReadArgs(TStream& s) {
    int32_t n = ReadInt32(s);
    // A negative count, or one above a quarter of the bytes left, throws before anything is
    // reserved, so a corrupt count cannot make reserve ask for a huge vector.
    if (n < 0 || n > (s.Size() - s.Position()) / 4) throw FormatError("bad argument count in saved interpreter state");
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) out.push_back(ReadStr(s));
    return out;
}

}  // namespace

// --- frames -------------------------------------------------------------------------------

void TStack::CopyFrom(const TStack& f) {
    page_name = f.page_name;
    pc = f.pc;
    started = f.started;
    result_var = f.result_var;
    args = f.args;
    sender = f.sender;
    run_on = f.run_on;
    // The saved command state and the result are deep-copied, so the copy owns its own stream and
    // value after the source frame is destroyed.
    state = f.state ? std::make_unique<TMemoryStream>(f.state->Bytes()) : nullptr;
    result = f.result ? script::CloneValue(*f.result) : nullptr;
}

// The variable collection's current frame follows the stack depth, so every push, pop, removal and
// clear calls this after changing frames_.
void TStackList::Sync() { vars_.CurrentFrame = Count(); }

TStack& TStackList::Push() {
    frames_.push_back(std::make_unique<TStack>());
    Sync();
    return *frames_.back();
}

TStack& TStackList::Pop() {
    if (frames_.empty()) throw Error("スタックエラー");
    // The top frame is copied into spare_ before it is destroyed, and the returned reference
    // points at spare_, which the next Pop overwrites.
    spare_.CopyFrom(*frames_.back());
    frames_.pop_back();
    Sync();
    return spare_;
}

void TStackList::RemoveAt(int i) {
    // Out-of-range indices are ignored rather than raising.
    if (i < 0 || i >= Count()) return;
    frames_.erase(frames_.begin() + i);
    Sync();
}

void TStackList::Clear() {
    frames_.clear();
    Sync();
}

// --- the interpreter ----------------------------------------------------------------------

TCallMan::TCallMan(TEngineHost& host, script::TSysFuncMan& env, TTimerList& events)
    : stack(env.Vars()), host_(host), env_(env), events_(events) {}

TCallMan::~TCallMan() = default;

script::TParamCollection& TCallMan::Vars() { return env_.Vars(); }

void TCallMan::CallTooDeep(const std::string& page_name) {
    const std::string text =
        SjisToUtf8(page_name) + ": calls nested more than " + std::to_string(kMaxCallDepth) +
        " deep (a page that calls itself without end?); the call fails and the page ends";
    // insert(...).second is true only when the name is new, so the host warns once per page name,
    // while every over-deep call still throws.
    if (too_deep_told_.insert(page_name).second) host_.Warn(text);
    throw Error(text);
}

const TPage* TCallMan::CachedPage(std::string_view name) const {
    // Linear search that leaves the list order and pc alone, unlike GetPage.
    for (const auto& p : pages_)
        if (p->name == name) return p.get();
    return nullptr;
}

TPage* TCallMan::GetPage(std::string_view name) {
    // pc is zeroed even on a cache hit; callers that resume a frame set pc again after this
    // returns, as RunOne and LoadFromStream do.
    pc = 0;
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if ((*it)->name == name) {
            // A hit is relinked to the front with splice, without copying the page, which keeps
            // the list in most-recently-used order.
            pages_.splice(pages_.begin(), pages_, it);
            return pages_.front().get();
        }
    }
    auto p = std::make_unique<TPage>();
    try {
        p->Load(host_.ReadPage(name), std::string(name));
    } catch (const PageTooOldError& e) {
        // A page too old to read warns, terminates the host and rethrows as a ShownError; nothing
        // is added to the cache.
        host_.Warn(e.what());
        host_.Terminate();
        throw ShownError(e.what());
    }
    // A page newer than this player runs as an empty page; the trace says why.
    if (p->version > TPage::kMaxVersion)
        host_.Trace(SjisToUtf8(name) + ": page version " + std::to_string(p->version) +
                    " is newer than " + std::to_string(TPage::kMaxVersion) +
                    ", the newest this player reads; it runs as an empty page");
    pages_.push_front(std::move(p));
    // Keep the most recently used pages, never the one running. A page that
    // goes takes its own variable ("\001" and its name) with it.
    for (auto it = std::prev(pages_.end()); pages_.size() > kPageCache && it != pages_.begin();) {
        // The iterator steps back before here is erased, so erasing never invalidates the loop
        // iterator.
        auto here = it--;
        if (here->get() == page) continue;
        // The name is built as a byte 0x01 followed by the page name.
        Vars().VarDelete("\x01" + (*here)->name);
        pages_.erase(here);
    }
    return pages_.front().get();
}

void TCallMan::Start(std::string_view page_name) {
    // GetPage runs first, so a failed load throws before page, the stack or the events change; pc,
    // however, is already zeroed.
    TPage* p = GetPage(page_name);
    page = p;
    pc = 0;
    started = 0;
    args.clear();
    mode = 0;
    stack.Clear();
    sender.clear();
    // Events at levels 1 through the current level are dropped, and level goes back to 2, the
    // value it holds when no handler is nested.
    events_.RemoveLevels(1, level);
    level = 2;
}

std::string TCallMan::Argument(int i) const {
    // Out-of-range indices give an empty string.
    return i >= 0 && i < ArgumentCount() ? args[static_cast<size_t>(i)] : std::string();
}

std::string TCallMan::SenderName() const {
    // Empty unless a handler mode is active (mode non-zero) and the named component still exists
    // in the host.
    return mode != 0 && !sender.empty() && host_.ComponentExists(sender) ? sender : std::string();
}

TCustomParam* TCallMan::TopResult() { return stack.Empty() ? nullptr : stack.Top().result.get(); }

TCustomParam* TCallMan::Eval(script::TMivoParser* e) {
    // A null expression gives null without running anything.
    if (!e) return nullptr;
    e->Execute(env_);
    return e->Result();
}

bool TCallMan::Condition(script::TMivoParser* e) {
    TCustomParam* r = Eval(e);
    return r && r->AsBool();
}

void TCallMan::TraceCommand(const TPage& p, int index, const char* prefix) {
    char clock[16];
    // The game clock is printed as eight lowercase hex digits (255 gives 000000ff). The page name
    // follows, and, when index is a valid command, its source line in parentheses.
    std::snprintf(clock, sizeof clock, "%.8x", static_cast<uint32_t>(host_.GameClock()));
    std::string line = std::string(clock) + " : " + prefix + SjisToUtf8(p.name);
    if (index >= 0 && index < p.CommandCount()) line += "(" + std::to_string(p.At(index).LineNo) + ")";
    host_.Trace(line);
}

// Runs the command at pc once.
void TCallMan::ExecuteOne(bool& yield) {
    // Cleared first, so every early return reports no yield.
    yield = false;
    if (!InPage(page, pc)) {
        // Running off the end clears page, which RunOne treats as the page ending.
        page = nullptr;
        return;
    }
    // Before a command starts, the host can hold execution at it; nothing runs and pc stays put.
    if (!started && host_.StopsAt(*page, pc)) return;
    TCommand& cmd = page->At(pc);
    // Counts every command reached here, disabled ones included; Step compares this counter before
    // and after to tell whether more than one command ran.
    ++executed_;
    // Traces each command once while it stays current, so a command waiting over many steps gives
    // a single trace line.
    if (host_.Tracing() && &cmd != last_traced_) {
        last_traced_ = &cmd;
        TraceCommand(*page, pc, "");
    }
    try {
        if (!started) {
            // A disabled command is skipped without calling Start.
            if (cmd.GetDisabled()) {
                ++pc;
                return;
            }
            // Start runs once per entry into a command. After that, started stays 1 and later
            // steps call only Execute while the command keeps pc.
            cmd.Start(*this);
            started = 1;
        }
        // run_on and the yield request are read before Execute, from the command that is about to
        // run.
        run_on = cmd.GetRunOn();
        yield = cmd.WantsYield();
        TPage* p = page;
        int32_t before = pc;
        cmd.Execute(*this, p, pc);
        // A change of page or pc (a call, jump or plain advance) makes the next command fresh, so
        // started drops to 0. A command that leaves both alone stays started and runs again next
        // time.
        if (p != page || pc != before) started = 0;
        page = p;
    } catch (const std::exception&) {
        // An error ends the page quietly; the caller's frame resumes.
        page = nullptr;
        started = 0;
    }
}

// Returns 2 when the command asked to yield, and 0 otherwise while the page goes on or ends with
// no caller. After returning into a caller frame, it returns 1 when that frame has no sender, and
// otherwise -1, or 2 on a yield.
int TCallMan::RunOne() {
    if (!page || host_.Terminated()) return 0;
    bool yield = false;
    ExecuteOne(yield);
    if (host_.Terminated()) return 0;
    int a = yield ? 2 : 0;
    if (page) return a;
    // The page ended: back to the caller.
    if (stack.Empty()) {
        // No caller to return to: clearing run_on lets StepOnce's loop stop.
        run_on = 0;
        return a;
    }
    // Variables of the frame being left are deleted while the depth still matches it, before Pop
    // reduces the depth by one.
    Vars().DeleteFrame(stack.Count());
    TStack& f = stack.Pop();
    // A pending result goes into an existing variable by converted assignment; otherwise
    // AssignToTarget handles the name.
    if (!f.result_var.empty() && f.result) {
        if (auto* item = Vars().Find(f.result_var))
            Vars().AssignConverted(*item, *f.result);
        else
            script::AssignToTarget(f.result_var, *f.result, env_);
    }
    try {
        page = GetPage(f.page_name);
    } catch (const std::exception&) {
        // If the caller's page cannot be loaded, the flow simply ends with page null.
        page = nullptr;
        return a;
    }
    // Restored after GetPage, because GetPage zeroes pc.
    pc = f.pc;
    started = f.started;
    run_on = f.run_on;
    args = f.args;
    sender = f.sender;
    if (f.state && InPage(page, pc)) {
        // The command's saved state is rewound and fed back to the command at the resume point; a
        // load failure is swallowed and the command keeps its current state.
        f.state->SetPosition(0);
        try {
            page->At(pc).LoadState(*f.state);
        } catch (const std::exception&) {
        }
    }
    if (sender.empty()) return 1;
    return a == 0 ? -1 : a;
}

bool TCallMan::StartEvent(int32_t at_level) {
    // 1. The current command may keep events out while it works.
    if (started && InPage(page, pc) && page->At(pc).BlocksEvents()) return false;
    // 2. The first waiting entry.
    TTimerData* e = events_.FirstWaiting();
    if (!e) return false;
    // 3. "page:label"; a '.' or '\' after the last ':' means there is no label.
    const std::string& ref = e->PageRef;
    // Records where each character starts, stepping by its Shift-JIS length, so the second byte of
    // a double-byte character is never taken for ':', '.' or '\'.
    std::vector<size_t> starts;
    for (size_t i = 0; i < ref.size(); i += sjis::CharLen(ref, i)) starts.push_back(i);
    std::string handler = ref, label;
    // Scans characters from the last back to the second, so a leading ':' never splits. For
    // example, dir\ev.zsb:go gives handler dir\ev.zsb and label go, while dir\ev.zsb reaches '.'
    // first and has no label.
    for (size_t k = starts.size(); k-- > 1;) {
        char c = ref[starts[k]];
        bool single = sjis::CharLen(ref, starts[k]) == 1;
        if (!single) continue;
        if (c == '.' || c == '\\') break;
        if (c == ':') {
            handler = ref.substr(0, starts[k]);
            label = ref.substr(starts[k] + 1);
            break;
        }
    }
    // The last three characters are replaced with zsb, so ev.txt becomes ev.zsb; a name shorter
    // than three becomes just zsb.
    handler = handler.substr(0, handler.size() >= 3 ? handler.size() - 3 : 0) + "zsb";
    // A missing handler page returns before anything is pushed.
    if (!host_.PageExists(handler)) return false;
    // 4. Where the interrupted flow resumes.
    TStack& f = stack.Push();
    f.page_name = page ? page->name : std::string();
    f.pc = pc;
    f.started = started;
    f.args = args;
    f.sender = sender;
    f.run_on = run_on;
    if (started && InPage(page, pc)) {
        // Only a command that has started has run-time state worth resuming, so only then is it
        // saved into the frame.
        f.state = std::make_unique<TMemoryStream>();
        page->At(pc).SaveState(*f.state);
    }
    // 5. The handler page, at its label when it has it.
    TPage* hp = nullptr;
    try {
        hp = GetPage(handler);
    } catch (const std::exception&) {
        // The load failed: the frame just pushed is popped and pc is restored, because GetPage
        // zeroed it; page was not changed.
        TStack& back = stack.Pop();
        pc = back.pc;
        return false;
    }
    page = hp;
    int at = label.empty() ? -1 : hp->FindLabel(label);
    // An absent or unknown label starts the handler at its first command.
    pc = at < 0 ? 0 : at;
    // 6. Trace.
    if (host_.Tracing()) TraceCommand(*hp, pc, "<Event>");
    // 7. The handler runs.
    started = 0;
    // The event records the level it runs at, which StepOnce later uses to remove it.
    e->RunLevel = at_level;
    args = e->Params;
    sender = e->SenderName();
    // Mode 1 makes StepOnce run the handler. The nested-handler path sets mode 3 itself after this
    // returns.
    mode = 1;
    return true;
}

bool TCallMan::Step() {
    // Everything the idle test compares is snapshotted before the step runs.
    const TPage* page0 = page;
    const int32_t pc0 = pc, mode0 = mode, level0 = level, depth0 = stack.Count();
    const uint8_t started0 = started;
    const size_t events0 = events_.Size();
    const long executed0 = executed_;
    const uint32_t clock0 = Vars().ClockReads;
    StepOnce();
    // Idle means this step moved none of the snapshotted state, and at most one command ran.
    idle_ = page == page0 && pc == pc0 && mode == mode0 && level == level0 && stack.Count() == depth0 &&
            started == started0 && events_.Size() == events0 && executed_ - executed0 <= 1;
    // Also requires that no clock was read. Either nothing is left to run (no valid command, an
    // empty stack and mode 0), or a started command that waits only for input is current.
    waits_for_input_ = idle_ && Vars().ClockReads == clock0 &&
                       (!InPage(page, pc) ? stack.Empty() && mode == 0 : started && page->At(pc).WaitsOnlyForInput());
    // Always reports true.
    return true;
}

void TCallMan::StepOnce() {
    long passes = 0;
    do {
        // Caps one step at kMaxPassesPerStep passes of the loop.
        if (++passes > kMaxPassesPerStep) break;
        switch (mode) {
            case 0:
                // The main flow first tries to start a waiting event at level 1; on success
                // StartEvent has set mode 1, and the handler runs next pass.
                if (StartEvent(1)) break;
                {
                    TPage* before = page;
                    int32_t before_pc = pc;
                    // A yield from a command that stayed on the same page and pc ends the step, so
                    // a waiting command runs once per frame; a yield after moving on keeps
                    // looping.
                    if (RunOne() == 2 && page == before && pc == before_pc) return;
                }
                break;
            case 1: {
                int r = RunOne();
                // The handler returned to a frame without a sender: level-1 events are removed,
                // the main flow takes over, and run_on forces another pass.
                if (r == 1) {
                    events_.RemoveLevel(1);
                    mode = 0;
                    run_on = 1;
                } else if (r == 2) {
                    // A yield inside a handler ends the step, and mode 2 checks for further events
                    // at level 2 next time.
                    level = 2;
                    mode = 2;
                    return;
                } else if (mode != 1) {
                    run_on = 1;
                }
                break;
            }
            case 2:
                // Another event started on top: level rises by one and mode 3 runs it.
                if (StartEvent(level)) {
                    ++level;
                    mode = 3;
                } else {
                    // No event started: open nested levels above 2 go on in mode 3, otherwise the
                    // level-1 handler continues in mode 1.
                    mode = level > 2 ? 3 : 1;
                }
                break;
            case 3: {
                int r = RunOne();
                // The nested handler returned: level steps down and that level's events are
                // removed; once back at 2 or below, mode 2 looks for events again.
                if (r == 1 || r == -1) {
                    --level;
                    events_.RemoveLevel(level);
                    if (level <= 2) mode = 2;
                } else if (r == 2) {
                    mode = 2;
                    return;
                }
                break;
            }
            default:
                // Any other mode value falls back to the main flow.
                mode = 0;
                break;
        }
        // A handler state with nothing left to run would spin: the handlers
        // are over and the main flow has run out.
        if (mode != 0 && !page && stack.Empty()) {
            mode = 0;
            level = 2;
            run_on = 0;
            // Events already started are removed here, since no handler is left running them.
            events_.RemoveStarted();
        }
    } while ((run_on || mode != 0) && !host_.Terminated());
}

// --- persistent form -------------------------------------------------------------------

void TCallMan::SaveToStream(TStream& s) {
    // A sender whose component no longer exists is written as an empty name.
    auto live_sender = [&](const std::string& n) { return host_.ComponentExists(n) ? n : std::string(); };
    auto write_frame = [&](const TStack& f) {
        WriteStr(s, f.page_name);
        WriteInt32(s, f.pc);
        WriteByte(s, f.started);
        WriteByte(s, f.run_on);
        // The result variable is found again from the Call before the return point.
        WriteInt32(s, f.result_var.empty() ? 0 : 1);
        WriteArgs(s, f.args);
        WriteStr(s, live_sender(f.sender));
        // A length prefix and then the raw bytes; length 0 stands for no saved state.
        if (f.state) {
            WriteInt32(s, static_cast<int32_t>(f.state->Size()));
            s.WriteBuffer(f.state->Memory(), f.state->Size());
        } else {
            WriteInt32(s, 0);
        }
        // Kind 0 means no result; otherwise the value's own stream form follows its kind byte.
        uint8_t kind = f.result ? f.result->ClassKind() : 0;
        WriteByte(s, kind);
        if (kind) f.result->SaveToStream(s);
    };
    // Fixed order, matched field for field by LoadFromStream: page name, pc, run_on, started,
    // mode, sender, arguments, the spare frame, frame count and frames, level, then the current
    // command's state.
    WriteStr(s, page ? page->name : std::string());
    WriteInt32(s, pc);
    WriteByte(s, run_on);
    WriteByte(s, started);
    WriteInt32(s, mode);
    WriteStr(s, live_sender(sender));
    WriteArgs(s, args);
    // The spare frame is written too, so the frame Pop last returned survives a reload.
    write_frame(stack.Spare());
    WriteInt32(s, stack.Count());
    for (int i = 0; i < stack.Count(); ++i) write_frame(stack.At(i));
    WriteInt32(s, level);
    // Only a started command's state is written, the same condition LoadFromStream uses to read it
    // back.
    if (started && InPage(page, pc)) page->At(pc).SaveState(s);
}

void TCallMan::LoadFromStream(TStream& s, int32_t save_version) {
    auto live_sender = [&](std::string n) { return host_.ComponentExists(n) ? n : std::string(); };
    auto read_frame = [&](TStack& f) {
        f.page_name = ReadStr(s);
        f.pc = ReadInt32(s);
        f.started = ReadByte(s);
        f.run_on = ReadByte(s);
        // Only a flag was saved; the name itself is recovered below.
        int32_t has_result_var = ReadInt32(s);
        f.args = ReadArgs(s);
        f.sender = live_sender(ReadStr(s));
        int32_t n = ReadInt32(s);
        // The state length must fit in the bytes left, so a corrupt length throws before
        // allocating.
        if (n < 0 || n > s.Size() - s.Position()) throw FormatError("bad command state in saved interpreter state");
        f.state.reset();
        if (n > 0) {
            std::string bytes(static_cast<size_t>(n), '\0');
            s.ReadBuffer(bytes.data(), n);
            f.state = std::make_unique<TMemoryStream>(std::move(bytes));
        }
        uint8_t kind = ReadByte(s);
        f.result = kind ? script::MakeParam(kind) : nullptr;
        // A kind byte that MakeParam cannot build throws.
        if (kind && !f.result) throw FormatError("bad result kind in saved interpreter state");
        if (f.result) f.result->LoadFromStream(s, &Vars());
        f.result_var.clear();
        // The variable name is the third field of the Call just before the return point. A frame
        // with pc 8 needs command 7 to be cmCall. Note that GetPage here reorders the cache and
        // zeroes pc.
        if (has_result_var && !f.page_name.empty()) {
            TPage* fp = GetPage(f.page_name);
            if (InPage(fp, f.pc - 1) && fp->At(f.pc - 1).Code() == cmCall) f.result_var = fp->At(f.pc - 1).StrAt(2);
        }
    };
    std::string page_name = ReadStr(s);
    int32_t saved_pc = ReadInt32(s);
    run_on = ReadByte(s);
    started = ReadByte(s);
    mode = ReadInt32(s);
    sender = live_sender(ReadStr(s));
    args = ReadArgs(s);
    read_frame(stack.Spare());
    int32_t count = ReadInt32(s);
    // The frame count must be at most one per 16 bytes left, or the load throws before any frame
    // is built.
    if (count < 0 || count > (s.Size() - s.Position()) / 16) throw FormatError("bad frame count in saved interpreter state");
    stack.Clear();
    for (int32_t i = 0; i < count; ++i) read_frame(stack.Push());
    // Saves older than version 116 have no level field and use 2.
    level = save_version >= 116 ? ReadInt32(s) : 2;
    page = page_name.empty() ? nullptr : GetPage(page_name);
    // Set after GetPage, which zeroes pc.
    pc = saved_pc;
    // Reads what SaveToStream wrote last, under the same condition.
    if (started && InPage(page, pc)) page->At(pc).LoadState(s);
}

}  // namespace mivo
