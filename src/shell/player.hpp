#pragma once
// Running a game as the command line asks: in a window, or headless.
#include "shell/command_line.hpp"

namespace mivo {

// The exit status of a game that ran but could not write a save.
inline constexpr int kSaveFailedStatus = 3;

// Exit status: 0 a normal end, 1 a game that could not be started,
// kSaveFailedStatus a game during which a save could not be written.
int RunHeadless(const PlayerOptions& options);
int RunWindowed(const PlayerOptions& options);

}  // namespace mivo
