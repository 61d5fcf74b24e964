// Arbitrary bytes as a keyframe film. Reading ends in a film or a clear
// error; a film that was read writes back to the bytes it came from (but
// for what follows its last track), reads the same through its text form,
// and plays: a cinema's world shows frames from first to last without a
// crash or a hang.
#include <cstdint>
#include <string>

#include "components/films/film_manager.hpp"
#include "components/world/base_list.hpp"
#include "core/error.hpp"
#include "graphics/film_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    mivo::TFilmFile film;
    bool is_film = false;
    try {
        film = mivo::ReadFilm(bytes, "fuzz.zmt", &is_film);
    } catch (const mivo::FormatError&) {
        return 0;
    }
    if (!is_film) return 0;
    const std::string written = mivo::WriteFilm(film);
    if (bytes.compare(0, written.size(), written) != 0) __builtin_trap();
    if (mivo::WriteFilm(mivo::FilmFromText(mivo::FilmToText(film), "fuzz.txt")) != written) __builtin_trap();

    mivo::TMivoBaseList world(nullptr, nullptr, 64, 48);
    mivo::TFilmManager manager(&world);
    manager.World = &world;
    manager.LoadFromStream(bytes, "fuzz.zmt");
    manager.ApplyHeader();
    // At most a few hundred frames, spread over the whole film.
    const int32_t count = manager.FrameCount;
    const int32_t step = count / 200 + 1;
    for (int32_t f = -1; f <= count; f += step) {
        manager.Seek(f);
        world.Update();
    }
    world.SetSize(64, 48);
    world.Draw();
    return 0;
}
