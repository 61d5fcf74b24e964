// Writes the movie seed corpus (run by hand when the set changes):
//   make_movie_seeds fuzz/corpus/fuzz_movie
// Tiny movies made by the project's encoder: Windows Media with and without
// sound, and MPEG-4 with MPEG audio in AVI.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/av_backend.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_movie_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    auto seed = [&](const char* name, mivo::MovieRecipe::Kind kind, bool sound) {
        mivo::MovieRecipe recipe;
        recipe.kind = kind;
        recipe.width = 32;
        recipe.height = 24;
        recipe.fps = 10;
        recipe.frames = 4;
        recipe.key_interval = 2;
        recipe.bit_rate = 50000;
        recipe.draw = [](int i, uint32_t* p, ptrdiff_t pitch) {
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x)
                    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(p) + y * pitch)[x] =
                        uint32_t((x * 8 + i * 40) & 255) << 16 | uint32_t(y * 10) << 8 | 0x40;
        };
        if (sound) {
            recipe.rate = 22050;
            recipe.channels = 1;
            for (int i = 0; i < 8820; ++i)
                recipe.samples.push_back(int16_t(4000 * std::sin(i / 8.0)));
        }
        std::ofstream(out / name, std::ios::binary) << mivo::EncodeMovie(recipe);
    };
    seed("wmv_sound.wmv", mivo::MovieRecipe::kWindowsMedia, true);
    seed("wmv_silent.wmv", mivo::MovieRecipe::kWindowsMedia, false);
    seed("mpeg4.avi", mivo::MovieRecipe::kMpeg4Avi, true);
    return 0;
}
