// Saving and loading a game of 500 components and 10,000 variables through
// save.dat, beside zlib alone writing the same record bytes with the same
// durability (deflate at level 2, write, fsync, rename).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "components/world/base_list.hpp"
#include "components/pictures/box.hpp"
#include "components/pictures/button.hpp"
#include "components/pictures/images.hpp"
#include "components/pictures/tile.hpp"
#include "data/save_file.hpp"
#include "data/streams.hpp"
#include "scenario/call_man.hpp"
#include "scenario/engine_host.hpp"
#include "scenario/game_saves.hpp"
#include "scenario/history_save_parts.hpp"
#include "script/dbs.hpp"
#include "script/param_collection.hpp"
#include "script/sysfuncs.hpp"

namespace {

constexpr int kComponents = 500;
constexpr int kVariables = 10000;

std::string Folder() {
    static const std::string dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("bench-saves-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// The running game: every kind of picture and box, and variables of every
// kind, a tenth of them arrays.
struct Game {
    mivo::TNoGameHost host;
    mivo::script::TParamCollection vars;
    mivo::script::TSysFuncMan funcs{vars};
    mivo::TMivoBaseList world{nullptr, nullptr, 800, 600};
    mivo::TCallMan cm{host, funcs, world.EventQueue};
    mivo::TBlankHistoryParts histories;
    mivo::GameParts parts{world, &histories, cm, vars, funcs.Database()};

    Game() {
        for (int i = 0; i < kComponents; ++i) {
            mivo::TMivoControl* c = nullptr;
            switch (i % 4) {
                case 0:
                    c = world.Create<mivo::TMivoBox>();
                    break;
                case 1:
                    c = world.Create<mivo::TMivoImages>();
                    break;
                case 2:
                    c = world.Create<mivo::TMivoButton>();
                    break;
                default:
                    c = world.Create<mivo::TMivoTile>();
                    break;
            }
            c->SetName("c" + std::to_string(i));
            c->SetParent(world.GetBaseByIndex(i % 2));
        }
        for (int i = 0; i < kVariables; ++i) {
            const uint8_t kind = static_cast<uint8_t>(1 + i % 4);
            auto& p =
                vars.VarNew("v" + std::to_string(i), kind, mivo::script::VarScope::Global, nullptr)
                    .P();
            if (i % 10 == 0) p.SetDims({8});
            if (kind == mivo::script::PT_STR)
                p.SetStr("text of variable " + std::to_string(i));
            else
                p.SetInt(i);
        }
        mivo::script::TDBManager& db = funcs.Database();
        db.CreateTable("items", false);
        db.GetActive()->AddField("id", 1, 0);
        db.GetActive()->AddField("name", 4, 24);
        for (int i = 0; i < 200; ++i) {
            db.GetActive()->Insert();
            db.GetActive()->SetInt(i, 0, i);
            db.GetActive()->SetStr(i, 1, "item " + std::to_string(i));
        }
    }
    std::string Record() {
        mivo::TMemoryStream s;
        mivo::WriteGameSave(s, parts, {mivo::kGameSaveVersion, "bench", "", 0});
        return std::move(s.Bytes());
    }
    std::string Status() {
        mivo::TMemoryStream s;
        mivo::WriteStatus(s, {vars, &histories, 0, funcs.Database()});
        return std::move(s.Bytes());
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

// A save as the project makes one: the record and the status record into
// save.dat, written whole and safely.
void BM_Save(benchmark::State& state) {
    Game& g = TheGame();
    const std::string path = Folder() + "/save.dat";
    mivo::TSaveFile file(path, nullptr);
    for (auto _ : state) {
        file.Put(mivo::GameSaveEntry(1), g.Record());
        file.Put(mivo::kStatusEntry, g.Status());
        if (!file.Commit()) state.SkipWithError("commit failed");
    }
    state.counters["record_bytes"] = static_cast<double>(g.Record().size());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// A load as the project makes one: save.dat read, the entry unpacked, the
// running game kept aside, the record read into the game.
void BM_Load(benchmark::State& state) {
    Game& g = TheGame();
    const std::string path = Folder() + "/save.dat";
    {
        mivo::TSaveFile file(path, nullptr);
        file.Put(mivo::GameSaveEntry(1), g.Record());
        file.Commit();
    }
    for (auto _ : state) {
        mivo::TSaveFile file(path, nullptr);
        std::string record = *file.Read(mivo::GameSaveEntry(1));
        std::string aside = g.Record();
        benchmark::DoNotOptimize(aside);
        mivo::TMemoryStream s(record);
        mivo::ReadGameSaveBody(s, g.parts, mivo::ReadGameSaveHeader(s));
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The peer: the same record bytes deflated by zlib at level 2 and written
// with the same care (temporary file, fsync, rename, folder fsync).
void BM_ZlibWrite(benchmark::State& state) {
    Game& g = TheGame();
    const std::string path = Folder() + "/zlib.dat", tmp = path + ".tmp";
    for (auto _ : state) {
        const std::string record = g.Record();
        uLongf size = compressBound(static_cast<uLong>(record.size()));
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(record.data()), static_cast<uLong>(record.size()),
                  2);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, packed.data(), size) != static_cast<ssize_t>(size))
            state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
        std::rename(tmp.c_str(), path.c_str());
        int dfd = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dfd);
        ::close(dfd);
    }
}
BENCHMARK(BM_ZlibWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
