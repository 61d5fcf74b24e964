#pragma once
// Compiled text blocks and markup, both ways, for the readable scenario
// source: a block is written as the markup that compiles back to exactly
// its bytes, or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivo {

// Compiles markup (lines joined by CR, LF or CR LF) into a block of that
// version, characters without a WAIT waiting 50 ms; empty markup gives no
// block at all. Raises Error for a link without target or a variable that
// does not compile into an older block.
std::string CompileMarkup(std::string_view markup, int32_t version);

// The markup of a block, with the block's version; nothing when no markup
// compiles to these very bytes (a damaged block, a look markup cannot
// state, records in another order than markup makes them).
std::optional<std::string> TextBlockToMarkup(std::string_view block, int32_t* version);

}  // namespace mivo
