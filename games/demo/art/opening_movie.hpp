#pragma once
// The demo's opening movie: drawn here picture by picture, with a chime,
// and encoded as Windows Media (WMV 2 pictures, WMA 2 sound, in ASF).
#include <string>

void OpeningMovie(const std::string& path);
