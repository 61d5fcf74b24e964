#pragma once
// What the player checks before a game starts, so that a mistake on the
// command line ends with one clear message (exit status 1) instead of a game
// run on the wrong folder or a picture that cannot be written at the end.
#include <string>

#include "shell/command_line.hpp"

namespace mivo {

// Every data argument names a folder, a game archive or a program file;
// raises an Error naming the argument otherwise.
void CheckDataArguments(const PlayerOptions& options);

// Makes the folders of the output options (screenshots, --audio-out,
// --trace-file) and checks that files can be written there; raises an Error
// naming the path otherwise.
void PrepareOutputPaths(const PlayerOptions& options);

}  // namespace mivo
