#pragma once
// Commands that act on the component world: the creating commands with
// their property blocks, property reads and writes, deletion and the
// cabinets.
#include <array>
#include <memory>

#include "scenario/command.hpp"

namespace mivo {

class TMivoComponent;
class TCallMan;

// The class for a component command code; null for codes of other
// subsystems.
std::unique_ptr<TCommand> CreateComponentCommand(uint8_t raw_code);

// The kind of component a creating command makes; LT_NONE for the other
// codes.
int KindOfCommand(int code);

// The screens changing places (flip_command.cpp).
std::unique_ptr<TCommand> CreateFlipCommand(uint8_t raw_code);

// The order in which a property block is applied: name, parent and source
// first, zoom before size, size before position.
const std::array<uint8_t, 166>& PropertyBlockOrder();

// Applies a command's property block to a component, each property's
// expression evaluated in order; one that yields no value gives the
// property's creation default.
void ApplyPropertyBlock(TCallMan& man, const TCommand& cmd, size_t field, TMivoComponent& target);

}  // namespace mivo
