#pragma once
// Commands of the message boxes and the message history: putting a text
// command's compiled text into a box (and waiting until the box is
// cleared), clearing a box, showing and clearing histories, registering
// history formats, and clearing the read marks.
#include <memory>

#include "scenario/command.hpp"

namespace mivo {

// The class for a text command code; null for codes of other subsystems.
std::unique_ptr<TCommand> CreateTextCommand(uint8_t raw_code);

}  // namespace mivo
