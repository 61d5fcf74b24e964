/*
 * Runs the message-box and history commands that CreateTextCommand makes. TComTextIns is the only
 * one that keeps state. Start checks the text block, fills the named box and remembers the box's
 * name in target_. Execute then keeps pc on the command while waiting and the box still holds
 * lines. SaveState and LoadState carry that state across a saved game. Each other command advances
 * pc first and acts once, doing nothing when the world, box, history manager or format is absent.
 * Boxes are found by name among parents and count only when their type is a message box.
 */
#include "scenario/text_commands.hpp"

#include <algorithm>

#include "components/world/base_list.hpp"
#include "components/text/histories.hpp"
#include "components/text/mes.hpp"
#include "components/text/read_list.hpp"
#include "core/error.hpp"
#include "data/streams.hpp"
#include "core/text_encoding.hpp"
#include "scenario/call_man.hpp"
#include "script/param_collection.hpp"
#include "text/text_block.hpp"

namespace mivo {

using script::TCustomParam;

namespace {

// A value that evaluates to nothing gives an empty string, so a name that fails to evaluate finds
// no box.
std::string EvalStr(TCallMan& man, script::TMivoParser* e) {
    TCustomParam* v = man.Eval(e);
    return v ? v->AsStr() : std::string();
}

// The message box a name finds as a parent, or null.
TMivoMes* BoxNamed(TCallMan& man, const std::string& name) {
    TMivoBaseList* world = man.Host().World();
    TMivoControl* c = world ? world->FindParent(name) : nullptr;
    // A parent of any other component type gives null, so a name that reaches a control other than
    // a message box is ignored.
    return c && c->GetCompoType() == LT_MES ? static_cast<TMivoMes*>(c) : nullptr;
}

TMivoHistoryFormatManager* Histories(TCallMan& man) {
    TMivoBaseList* world = man.Host().World();
    return world ? world->Host().Histories() : nullptr;
}

// "page(line)" of the command running now.
std::string Where(const TCallMan& man, const TCommand& cmd) {
    // With no page set and LineNo 12, this gives "(12)".
    return (man.page ? man.page->name : std::string()) + "(" + std::to_string(cmd.LineNo) + ")";
}

class TComTextIns : public TCommand {
  public:
    using TCommand::TCommand;
    bool WantsYield() const override { return waiting_; }
    // Only a script (a click's handler, a timer) empties the box.
    bool WaitsOnlyForInput() const override { return waiting_; }
    bool BlocksEvents() const override { return block_events_; }

    void Start(TCallMan& man) override {
        // Clearing target_ first means that, when no box is shown, Execute never waits on a box
        // left from an earlier run of this command.
        target_.clear();
        TCustomParam* b = fields[4].present ? man.Eval(ExprAt(4)) : nullptr;
        block_events_ = b && b->AsBool();
        const std::string& text = StrAt(0);
        // An empty text, or a name that finds no message box, shows nothing. target_ then stays
        // empty, and Execute advances at once even when waiting is set.
        TMivoMes* box = text.empty() ? nullptr : BoxNamed(man, EvalStr(man, ExprAt(1)));
        if (box && Readable(man, text)) Show(man, *box);
        TCustomParam* w = man.Eval(ExprAt(3));
        waiting_ = w && w->AsBool();
    }

    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        TMivoMes* box = target_.empty() ? nullptr : BoxNamed(man, target_);
        // While the box still has lines, pc stays put and run_on is set to 0, so this command runs
        // again on a later step. Once the box is empty or gone, execution moves on.
        if (waiting_ && box && box->GetCount() != 0) {
            man.run_on = 0;
            return;
        }
        ++pc;
    }

    void SaveState(TStream& s) const override {
        TCommand::SaveState(s);
        WriteStr(s, target_);
        WriteBool(s, waiting_);
        WriteBool(s, block_events_);
    }
    void LoadState(TStream& s) override {
        // block_events_ is read only when the tag is above 99. For a lower tag it keeps its
        // current value.
        const int v = ReadStateTag(s);
        target_ = ReadStr(s);
        waiting_ = ReadBool(s);
        if (v > 99) block_events_ = ReadBool(s);
    }

  private:
    // A damaged block is passed over with one trace line.
    bool Readable(TCallMan& man, const std::string& text) const {
        try {
            // The parsed block is discarded and only validates the text. Only FormatError is
            // caught, and other exceptions propagate.
            ReadTextBlock(text, Where(man, *this));
            return true;
        } catch (const FormatError& e) {
            if (man.Host().Tracing())
                man.Host().Trace(SjisToUtf8(std::string("  (TextIns: ") + e.what() + ")"));
            return false;
        }
    }

    void Show(TCallMan& man, TMivoMes& box) {
        target_ = box.Name;
        const std::string page = man.page ? man.page->name : std::string();
        // The history fields are reset first, so a text shown while condition field 2 is false
        // keeps no history key or line from an earlier text.
        box.HistoryMode = 0;
        box.HistoryKey.clear();
        box.HistoryLine = 0;
        if (man.Condition(ExprAt(2))) {
            box.HistoryMode = 1;
            box.HistoryKey = page;
            box.HistoryLine = man.pc;
        }
        // The box takes its text from this command.
        box.MessageData.ClearEntries();
        box.MessageData.ClearChunks();
        // The single chunk names this page and the current pc, so Rebuild takes the box's text
        // from this command's position.
        box.MessageData.AddChunk(page, man.pc, std::string(), 0, -1, 0);
        box.AppendMode = 0;
        box.Rebuild(false, false);
        // The first line is selected only when Rebuild produced at least one.
        if (box.GetCount() > 0) box.SetIndex(0);
    }

    std::string target_;
    bool waiting_ = false;
    bool block_events_ = false;
};

class TComTextClr : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        // An empty text property clears the box. A name that finds no box does nothing.
        if (TMivoMes* box = BoxNamed(man, EvalStr(man, ExprAt(0))))
            box->SetTextProperty(std::string());
    }
};

class TComCallHist : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        TMivoMes* box = BoxNamed(man, EvalStr(man, ExprAt(0)));
        // Field 1, the first entry, is evaluated only when a box was found. A null value from
        // either cause ends the command.
        TCustomParam* a = box ? man.Eval(ExprAt(1)) : nullptr;
        if (!a) return;
        int32_t first = a->AsInt();
        TCustomParam* c = man.Eval(ExprAt(2));
        // count is 1 when field 2 evaluates to nothing. It is 64-bit so that the size minus first
        // below cannot overflow.
        int64_t count = c ? c->AsInt() : 1;
        const std::string name = fields[4].present ? EvalStr(man, ExprAt(4)) : std::string();
        TMivoHistoryFormatManager* h = Histories(man);
        TMivoHistoryFormat* format = h ? h->FindFormat(name) : nullptr;
        if (!format) return;
        const bool flag = man.Condition(ExprAt(3));
        // With 10 history entries, first -3 and count 20, first becomes 0 and count becomes
        // min(20, 10 - 0) = 10. With first 12, count is 10 - 12 = -2, so nothing is shown.
        first = std::max(first, 0);
        count = std::min<int64_t>(count, int64_t(format->History.Size()) - first);
        if (count <= 0) return;
        // The condition in field 3 chooses between appending to the box (1) and not appending (0).
        box->AppendMode = flag ? 1 : 0;
        format->History.Show(first, int32_t(count), *box);
    }
};

class TComClrHist : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        if (TMivoHistoryFormatManager* h = Histories(man)) h->ClearHistories();
    }
};

class TComEntryHist : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        const std::string component = EvalStr(man, ExprAt(0));
        const std::string name = fields[1].present ? EvalStr(man, ExprAt(1)) : std::string();
        TMivoHistoryFormatManager* h = Histories(man);
        if (!h) return;
        // GetFormat is called before the component lookup, so the format exists afterwards in
        // either case.
        TMivoHistoryFormat& f = h->GetFormat(name);
        TMivoBaseList* world = man.Host().World();
        const TMivoComponent* c =
            component.empty() || !world ? nullptr : world->FindObject(component);
        // When no component is found, the format is reset rather than left as it was.
        if (!c) return f.Reset();
        // Font and size settings are copied from the named component as they are now. Later
        // changes to the component do not reach the format.
        f.FontHeight = c->GetFontHeight();
        f.FontBorder = c->GetFontBorder();
        f.FontShadow = c->GetFontShadow();
        f.Width = c->GetWidth();
        f.Height = c->GetHeight();
        f.LineSpace = c->GetLineSpace();
    }
};

class TComClrRead : public TCommand {
  public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        TMivoBaseList* world = man.Host().World();
        if (TMivoReadList* marks = world ? world->Host().ReadMarks() : nullptr) marks->Clear();
    }
};

template <class T>
std::unique_ptr<TCommand> Make(uint8_t raw) {
    return std::make_unique<T>(raw);
}

}  // namespace

std::unique_ptr<TCommand> CreateTextCommand(uint8_t raw) {
    // The high bit is masked off as in the other command factories. Codes outside this group give
    // null.
    switch (raw & 0x7F) {
        case cmTextIns:
            return Make<TComTextIns>(raw);
        case cmTextClr:
            return Make<TComTextClr>(raw);
        case cmCallHist:
            return Make<TComCallHist>(raw);
        case cmClrHist:
            return Make<TComClrHist>(raw);
        case cmFormatHist:
            return Make<TComEntryHist>(raw);
        case cmClrRead:
            return Make<TComClrRead>(raw);
        default:
            return nullptr;
    }
}

}  // namespace mivo
