#pragma once
// Mouse cursors of a game: Windows cursor files (".cur", also ".ico") and
// animated cursors (".ani"), read into colour pictures with their hot spots;
// and a writer of ".cur" files for the project's own games and tests.
#include <string>

#include "core/window.hpp"

namespace mivo {

// The largest cursor side accepted (the format's own limit).
inline constexpr int32_t kMaxCursorSide = 256;

// Reads a ".cur", ".ico" or ".ani" file by its contents. Raises a
// FormatError naming the file when it is damaged.
GameCursor ReadCursorFile(const void* data, size_t size, const std::string& name);

// A ".cur" file of one 32-bit picture with its alpha and an AND mask.
std::string WriteCursorFile(const CursorImage& image);

}  // namespace mivo
