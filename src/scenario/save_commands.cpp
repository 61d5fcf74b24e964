// GameSave and GameLoad: both only record a request; the frame step carries
// it out after the interpreter's step, when no command is half-way done.
#include "scenario/save_commands.hpp"

#include "scenario/call_man.hpp"
#include "scenario/command_schema.hpp"

namespace mivo {

namespace {

// An expression that evaluates to nothing gives 0, so a missing or empty slot expression means
// slot 0.
int32_t IntOr0(TCallMan& man, script::TMivoParser* e) {
    script::TCustomParam* v = man.Eval(e);
    return v ? v->AsInt() : 0;
}

class TComGameSave : public TCommand {
  public:
    using TCommand::TCommand;
    bool GetRunOn() const override { return false; }
    // The command advances pc first and only records the request. Field 0 is the slot, field 1 a
    // string, field 2 an optional integer that is 0 when absent, and field 3 an expression whose
    // string value becomes the title, or an empty string when it evaluates to nothing.
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        const int32_t slot = IntOr0(man, ExprAt(0));
        script::TCustomParam* title = man.Eval(ExprAt(3));
        man.Host().RequestSave(slot, StrAt(1), fields[2].present ? IntAt(2) : 0,
                               title ? title->AsStr() : std::string());
    }
};

class TComGameLoad : public TCommand {
  public:
    using TCommand::TCommand;
    bool GetRunOn() const override { return false; }
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        ++pc;
        man.Host().RequestLoad(IntOr0(man, ExprAt(0)));
    }
};

}  // namespace

std::unique_ptr<TCommand> CreateSaveCommand(uint8_t raw_code) {
    // The high bit is masked off before matching, so a code gives the same class with or without
    // it; any other code gives null.
    switch (raw_code & 0x7F) {
        case cmGameSave:
            return std::make_unique<TComGameSave>(raw_code);
        case cmGameLoad:
            return std::make_unique<TComGameLoad>(raw_code);
        default:
            return nullptr;
    }
}

}  // namespace mivo
