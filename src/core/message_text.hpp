#pragma once
// Messages on the command line say in English what is wrong. The player's
// own messages keep the Japanese words a game shows its player (the failures
// of the format's own programs were Japanese); here each known Japanese
// phrase gets its English in front, the Japanese after it in brackets.
#include <string>
#include <string_view>

namespace mivo {

// "mivo.zpb:ファイルがありません" -> "mivo.zpb: the file is missing
// (ファイルがありません)". Phrases already in brackets (beside their English)
// and everything else stay as they are; a CR LF becomes a line end.
std::string EnglishMessage(std::string_view message);

// A message box caption of the player's own ("警告", "情報") in English with
// the Japanese beside it; other captions (a game's name) as they are.
std::string EnglishCaption(std::string_view caption);

}  // namespace mivo
