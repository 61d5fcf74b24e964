#pragma once
// Running a game as the command line asks: in a window, or headless.
#include "shell/command_line.hpp"

namespace mivo {

// The exit status of a game that ran but could not write a save.
inline constexpr int kSaveFailedStatus = 3;
// The exit status of a run with --break that ended without reaching it.
inline constexpr int kBreakMissedStatus = 4;

// Exit status: 0 a normal end or a stop at the --break point, 1 a game that
// could not be started, kSaveFailedStatus a game during which a save could
// not be written, kBreakMissedStatus a break point never reached.
int RunHeadless(const PlayerOptions& options);
int RunWindowed(const PlayerOptions& options);

}  // namespace mivo
