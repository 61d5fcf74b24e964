#pragma once
// The commands that save and load games.
#include <memory>

#include "scenario/command.hpp"

namespace mivo {

// The class for GameSave or GameLoad; null for other codes.
std::unique_ptr<TCommand> CreateSaveCommand(uint8_t raw_code);

}  // namespace mivo
