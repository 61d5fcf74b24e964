#pragma once
// Where a game's save.dat lives: --savedir, or the user's data folder for
// the project. A save.dat found in the game's own folder (a copy installed
// on Windows) is copied there the first time, so its saves carry over; the
// original is never written.
//
// Games of different folders may carry the same project name (a name the
// authoring tool gave and nobody changed). The project's folder keeps the
// real path of the game folder that first used it (in "game-folder"); a game
// of another folder keeps its saves in "<project>~<8 hex digits>", named
// after its own path, so that the two never share one save.dat.
#include <functional>
#include <string>

namespace mivo {

// The name of the file in a save folder that names the game folder whose
// saves it holds.
inline constexpr const char* kSaveOwnerFile = "game-folder";

// The save folder of the project (UTF-8 name) for the game in game_folder,
// as above; made, and marked as the game's, when it is new.
std::string GameSaveFolder(const std::string& project_utf8, const std::string& game_folder,
                           const std::function<void(const std::string&)>& say);

// The path of save.dat, its folder made. Raises an Error (the game cannot
// start) when the folder cannot be made.
std::string PrepareSavePath(const std::string& savedir, const std::string& game_folder,
                            const std::string& project_utf8,
                            const std::function<void(const std::string&)>& say);

}  // namespace mivo
