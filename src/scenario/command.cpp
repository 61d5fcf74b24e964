/*
 * Builds command objects from a code byte and gives them a default run-time state format.
 * CreateCommand asks each subsystem's factory in turn and falls back to TComPending, which reports
 * the command to the host and moves past it. CommandHandled uses that fallback to tell whether a
 * code has a real class. The base SaveState and LoadState write and read only the seven-byte state
 * tag.
 */
#include "scenario/command.hpp"

#include <cstring>

#include "data/streams.hpp"
#include "scenario/call_man.hpp"
#include "scenario/component_commands.hpp"
#include "scenario/flow_commands.hpp"
#include "scenario/media_commands.hpp"
#include "scenario/text_commands.hpp"
#include "scenario/save_commands.hpp"

namespace mivo {

namespace {

constexpr char kStateTag[] = "mivo100";

// A command whose subsystem (components, text, media, saves) the player does
// not have yet: reported to the host, then passed over.
class TComPending : public TCommand {
public:
    using TCommand::TCommand;
    void Execute(TCallMan& man, TPage*&, int32_t& pc) override {
        man.Host().Unsupported(*this);
        // Advancing pc keeps the page moving past a command it cannot run.
        ++pc;
    }
};

}  // namespace

void TCommand::WriteStateTag(TStream& s) { s.WriteBuffer(kStateTag, 7); }

int TCommand::ReadStateTag(TStream& s) {
    char tag[7] = {};
    int64_t got = s.Read(tag, 7);
    // When all seven bytes were read, start with mivo and end in three decimal digits, those
    // digits are the version; a tag ending 100 gives 100.
    if (got == 7 && std::memcmp(tag, "mivo", 4) == 0) {
        int v = 0;
        for (int i = 4; i < 7; ++i) {
            if (tag[i] < '0' || tag[i] > '9') return 0;
            v = v * 10 + (tag[i] - '0');
        }
        return v;
    }
    // On a short read or a different prefix, the stream moves back by the bytes read, so the
    // caller reads from where it started.
    s.Seek(-got, SeekOrigin::Current);
    return 0;
}

void TCommand::SaveState(TStream& s) const { WriteStateTag(s); }
void TCommand::LoadState(TStream& s) { ReadStateTag(s); }

std::unique_ptr<TCommand> CreateCommand(uint8_t raw_code) {
    // The first factory that returns a command wins, so the order of these calls decides which
    // class a code gets.
    if (auto flow = CreateFlowCommand(raw_code)) return flow;
    if (auto component = CreateComponentCommand(raw_code)) return component;
    if (auto media = CreateMediaCommand(raw_code)) return media;
    if (auto text = CreateTextCommand(raw_code)) return text;
    if (auto save = CreateSaveCommand(raw_code)) return save;
    return std::make_unique<TComPending>(raw_code);
}

bool CommandHandled(uint8_t code) {
    // Builds a throwaway command only to test its class.
    return dynamic_cast<TComPending*>(CreateCommand(code).get()) == nullptr;
}

}  // namespace mivo
