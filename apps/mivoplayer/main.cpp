// mivoplayer: plays a game.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/command_line.hpp"
#include "shell/player.hpp"

// Arguments after the program name go to ParsePlayerOptions. An invalid argument prints its
// message followed by the usage text to stderr and exits with status 2. Help and version are
// answered with status 0 before any game starts.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    mivo::PlayerOptions options;
    try {
        options = mivo::ParsePlayerOptions(args);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "mivoplayer: %s\n\n%s", e.what(), mivo::PlayerUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(mivo::PlayerUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("mivoplayer %s\n", MIVO_VERSION);
        return 0;
    }
    // The settings request is refused with status 1 before any run starts, whether the run would
    // be headless or windowed.
    if (options.config) {
        std::fprintf(stderr, "mivoplayer: the settings dialog is not available yet\n");
        return 1;
    }
    // Only std::bad_alloc is turned into a message and status 1 here; any other exception thrown
    // by the run leaves main uncaught.
    try {
        return options.headless ? mivo::RunHeadless(options) : mivo::RunWindowed(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mivoplayer: not enough memory to go on\n");
        return 1;
    }
}
