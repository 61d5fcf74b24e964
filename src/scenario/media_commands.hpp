#pragma once
// The commands that control media components and motions: MediaPlay,
// MovieStop (stop, or fade out and optionally wait) and PropMotion.
#include <memory>

#include "scenario/command.hpp"

namespace mivo {

// The class for a media command code; null for codes of other subsystems.
std::unique_ptr<TCommand> CreateMediaCommand(uint8_t raw_code);

}  // namespace mivo
