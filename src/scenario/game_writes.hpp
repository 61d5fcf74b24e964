#pragma once
// Where the files a game writes on disk may go ("ExtractFile", and the
// files of "SaveScreen"): beneath the game's own folder (its save folder
// where the game's folder cannot be written) or beneath the user's desktop
// or documents folder, chosen by a leading "{Desktop}" or "{MyDocuments}".
// Anything that would lead elsewhere is refused with a reason.
#include <memory>
#include <string>
#include <string_view>

#include "data/beneath_files.hpp"

namespace mivo {

struct GameWriteRoots {
    std::string game;  // the game's folder, or its save folder ("" for none)
    std::string desktop;
    std::string documents;
};

// The user's desktop and documents folders ($XDG_DESKTOP_DIR,
// $XDG_DOCUMENTS_DIR, else ~/Desktop and ~/Documents).
std::string DesktopFolder();
std::string DocumentsFolder();

// A folder as a game names it (Shift-JIS, '\' between parts), opened and
// made beneath its root. A folder without "{...}" is taken inside the game's
// folder: a leading '\' is dropped and a folder holding ".." or ':' stands
// for the game's folder itself. Null, with `why` set, when the folder names
// no root the game may write to or leads out of its root.
std::unique_ptr<FolderBeneath> OpenGameWriteFolder(
    const GameWriteRoots& roots, std::string_view folder, std::string& why,
    FolderBeneath::Resolve how = FolderBeneath::Resolve::Best);

// The name a game file gets on disk: its name without folder (the part after
// the last '\', '/' or ':'), in UTF-8; "" when that is no plain file name.
std::string DiskNameOf(std::string_view game_name);

}  // namespace mivo
