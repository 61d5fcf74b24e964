// Opening an archive of 20,000 entries and reading every entry through the
// archive manager (each entry's CRC-32 compared with the directory's, as the
// player does), beside plain zlib inflating the same stored bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/vrfiles.hpp"
#include "data/zlibs.hpp"

namespace {

constexpr int kEntries = 20000;

// Text-like contents of a few kilobytes, different in every entry.
std::string Contents(int i) {
    std::string s;
    // Seeding from the entry index makes each entry's text different yet the same on every run.
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 1;
    // Lengths run from 1000 to 4999 bytes, since x % 4000 is 0 to 3999.
    int len = 1000 + static_cast<int>(x % 4000);
    static const char* words[] = {"the ", "message ", "box ", "shows ", "text ", "slowly ", "\x82\xA0", "\n"};
    while (static_cast<int>(s.size()) < len) {
        x = x * 1103515245u + 12345u;
        // Bits 16 and up pick one of eight pieces; the loop stops once the size reaches len, so an
        // entry can end a few bytes past it.
        s += words[(x >> 16) % 8];
    }
    return s;
}

// Writes the archive to a temporary file once, then keeps each entry's stored bytes and plain size
// for the zlib and CRC peers.
struct Fixture {
    std::string path;
    std::vector<std::string> names;
    std::vector<std::string> packed;  // the stored (deflated) bytes
    std::vector<size_t> plain_sizes;
    int64_t plain_total = 0;

    Fixture() {
        // The pid in the name keeps concurrent runs apart.
        path = (std::filesystem::temp_directory_path() / ("bench-archive-" + std::to_string(::getpid()) + ".dat")).string();
        mivo::TVrFileCollection a;
        for (int i = 0; i < kEntries; ++i) {
            char name[64];
            // Fifty chapter directories in rotation: entry 1234 is
            // scenario\chapter34\page01234.zsb.
            std::snprintf(name, sizeof name, "scenario\\chapter%02d\\page%05d.zsb", i % 50, i);
            names.push_back(name);
            mivo::TVrFile& e = a.AddInMemory(name);
            e.data->Bytes() = Contents(i);
            plain_sizes.push_back(e.data->Bytes().size());
            plain_total += static_cast<int64_t>(plain_sizes.back());
        }
        mivo::TTpBigFileStream out(path, mivo::fmCreate);
        a.SaveTo(out);
        mivo::TVrFileCollection back;
        // Reopened from disk so offsets and sizes are those of the saved directory.
        back.Open(path);
        mivo::TTpBigFileStream in(path, mivo::fmOpenRead);
        // packed[i] holds back[i]'s stored bytes, read at the directory's offset.
        for (int i = 0; i < back.Count(); ++i) {
            std::string b(static_cast<size_t>(back[i].size), '\0');
            in.SetPosition(back[i].offset);
            in.Read(b.data(), back[i].size);
            packed.push_back(std::move(b));
        }
    }
    // The file goes when the static fixture is destroyed at exit.
    ~Fixture() { std::filesystem::remove(path); }
};

// The first call builds the fixture; each benchmark calls it before its timed loop, so the build
// is never timed.
Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_OpenDirectory(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        mivo::TVrFileCollection a;
        a.Open(f.path);
        benchmark::DoNotOptimize(a.Count());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_OpenAndReadEveryEntry(benchmark::State& state) {
    Fixture& f = Data();
    int damaged = 0;
    for (auto _ : state) {
        // A fresh manager per iteration opens the archive anew; mismatches add up across
        // iterations and mark the run as failed.
        mivo::TVrFileManager m;
        m.on_checksum_mismatch = [&](const std::string&) { ++damaged; };
        m.AddArchive(f.path);
        mivo::TMemoryStream target;
        for (const std::string& n : f.names) {
            m.Read(target, n);
            benchmark::DoNotOptimize(target.Memory());
        }
    }
    if (damaged) state.SkipWithError("checksum mismatches in a good archive");
    // Bytes count the plain contents, as in the peers, so the rates compare.
    state.SetBytesProcessed(state.iterations() * f.plain_total);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_PlainZlibInflate(benchmark::State& state) {
    Fixture& f = Data();
    std::string out;
    for (auto _ : state) {
        for (size_t i = 0; i < f.packed.size(); ++i) {
            // Sizing out to the known plain size lets uncompress fill it in one call.
            out.resize(f.plain_sizes[i]);
            uLongf n = static_cast<uLongf>(out.size());
            uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(f.packed[i].data()),
                       static_cast<uLong>(f.packed[i].size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.plain_total);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// What checking adds to a read: the CRC-32 of every stored entry alone.
void BM_Crc32OfEveryEntry(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        uint32_t all = 0;
        // Folding every CRC into one kept value keeps the optimizer from dropping any of them.
        for (const std::string& b : f.packed) all ^= mivo::Crc32(b);
        benchmark::DoNotOptimize(all);
    }
    state.SetBytesProcessed(state.iterations() * f.plain_total);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

}  // namespace

// Each benchmark reports in milliseconds; BENCHMARK_MAIN supplies main.
BENCHMARK(BM_OpenDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32OfEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
