#pragma once
// Where a game's save.dat lives: --savedir, or the user's data folder for
// the project. A save.dat found in the game's own folder (a copy installed
// on Windows) is copied there the first time, so its saves carry over; the
// original is never written.
#include <functional>
#include <string>

namespace mivo {

// The path of save.dat, its folder made. Raises an Error (the game cannot
// start) when the folder cannot be made.
std::string PrepareSavePath(const std::string& savedir, const std::string& game_folder,
                            const std::string& project_utf8,
                            const std::function<void(const std::string&)>& say);

}  // namespace mivo
