// mivotool ls / cat / unpack / pack: looking into game archives and making them.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/loosefiles.hpp"
#include "data/vrfiles.hpp"
#include "platform/text_encoding.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using mivo::TVrFileCollection;

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

// Opens an archive for reading; a path that is not a file is a file problem.
void OpenArchive(TVrFileCollection& a, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw mivo::Error(path + ": no such archive file");
    a.Open(path);
}

std::vector<std::string> Positional(const Args& args, std::vector<std::string> flags,
                                    std::vector<std::string>& seen) {
    std::vector<std::string> pos;
    for (const auto& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(flags.begin(), flags.end(), a) == flags.end())
                throw UsageError("unknown option " + a);
            seen.push_back(a);
        } else {
            pos.push_back(a);
        }
    }
    return pos;
}

int RunLs(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {"--json"}, seen);
    if (pos.size() != 1) throw UsageError("expected one ARCHIVE");
    bool json = !seen.empty();
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    if (json) std::printf("[");
    for (int i = 0; i < a.Count(); ++i) {
        const mivo::TVrFile& e = a[i];
        std::string name = mivo::SjisToUtf8(e.Name());
        if (json) {
            std::printf(
                "%s\n  {\"name\": %s, \"size\": %lld, \"stored\": %d, \"timestamp\": %u, "
                "\"crc32\": \"%08x\", "
                "\"raw_crc\": %d}",
                i ? "," : "", JsonString(name).c_str(), static_cast<long long>(e.size), e.stored,
                static_cast<uint32_t>(e.timestamp), e.checksum, e.raw_checksum);
        } else {
            std::printf("%lld\t%d\t%08x\t%s\n", static_cast<long long>(e.size), e.stored,
                        e.checksum, name.c_str());
        }
    }
    if (json) std::printf("%s]\n", a.Count() ? "\n" : "");
    return kOk;
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

std::string Mismatch(const std::string& archive, const mivo::TVrFile& e, uint32_t found) {
    return archive + ": entry " + mivo::SjisToUtf8(e.Name()) + ": checksum mismatch (CRC-32 " +
           Hex(found) + ", the directory says " + Hex(e.checksum) + ")";
}

int RunCat(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {"--force"}, seen);
    if (pos.size() != 2) throw UsageError("expected ARCHIVE NAME");
    const bool force = !seen.empty();
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    std::string name = mivo::Utf8ToSjis(pos[1]);
    mivo::TVrFile* e = a.Find(name);
    if (!e) throw mivo::Error(pos[0] + ": " + mivo::NoFileMessage(name));
    uint32_t found = 0;
    // Damaged data is not handed on unless asked for: a pass over the entry
    // first (it is streamed, never held, so this costs reading it twice).
    if (!force && !a.StreamEntry(
                      *e, [](const char*, size_t) {}, &found)) {
        std::fprintf(stderr, "mivotool cat: %s; nothing written (--force writes it anyway)\n",
                     Mismatch(pos[0], *e, found).c_str());
        return kFileProblem;
    }
    bool ok = a.StreamEntry(
        *e,
        [](const char* d, size_t n) {
            if (std::fwrite(d, 1, n, stdout) != n) throw mivo::Error("stdout: write error");
        },
        &found);
    if (std::fflush(stdout) != 0) throw mivo::Error("stdout: write error");
    if (!ok) {
        std::fprintf(stderr, "mivotool cat: %s; written as it is\n",
                     Mismatch(pos[0], *e, found).c_str());
        return kFileProblem;
    }
    return kOk;
}

// Where an entry goes below root, checked on the UTF-8 path that is really
// written: every part converts from CP932 without loss and is a plain name
// (no '/', not "." or ".."). Nothing, with the reason, otherwise.
std::optional<std::filesystem::path> UnpackPath(const std::filesystem::path& root,
                                                const std::string& name, std::string& why) {
    auto parts = mivo::SplitGameName(name);
    if (!parts) {
        why = "the name reaches outside the folder";
        return std::nullopt;
    }
    std::filesystem::path out = root;
    for (const std::string& part : *parts) {
        if (!mivo::IsValidSjis(part)) {
            why = "the name has bytes that are not CP932 text";
            return std::nullopt;
        }
        std::string utf8 = mivo::SjisToUtf8(part);
        if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find('/') != std::string::npos ||
            utf8.find('\0') != std::string::npos) {
            why = "the name does not make a safe path";
            return std::nullopt;
        }
        out /= utf8;
    }
    return out;
}

// One entry into its file, through a temporary file renamed into place.
// False when the checksum did not match (the file is then written only with
// force).
bool UnpackEntry(TVrFileCollection& a, const mivo::TVrFile& e, const std::filesystem::path& out,
                 bool force, uint32_t& found) {
    std::filesystem::create_directories(out.parent_path());
    mivo::AtomicFileWriter file(out.string());
    bool ok = a.StreamEntry(
        e, [&](const char* d, size_t n) { file.Write(d, n); }, &found);
    if (!ok && !force) return false;
    file.Commit();
    if (e.timestamp != 0) {
        struct utimbuf t {};
        t.actime = t.modtime = static_cast<time_t>(mivo::UnixTimeOfDos(e.timestamp));
        ::utime(out.c_str(), &t);
    }
    return ok;
}

int RunUnpack(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {"--force"}, seen);
    if (pos.size() != 2) throw UsageError("expected ARCHIVE DIR");
    const bool force = !seen.empty();
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    std::filesystem::path root(pos[1]);
    std::filesystem::create_directories(root);
    int status = kOk;
    // A bad entry is passed over with a line naming it; the rest goes on.
    for (int i = 0; i < a.Count(); ++i) {
        const mivo::TVrFile& e = a[i];
        std::string why;
        auto out = UnpackPath(root, e.Name(), why);
        if (!out) {
            std::fprintf(stderr, "mivotool unpack: %s: entry %s skipped: %s\n", pos[0].c_str(),
                         mivo::SjisToUtf8(e.Name()).c_str(), why.c_str());
            status = kFileProblem;
            continue;
        }
        try {
            uint32_t found = 0;
            if (!UnpackEntry(a, e, *out, force, found)) {
                std::fprintf(stderr, "mivotool unpack: %s; %s\n",
                             Mismatch(pos[0], e, found).c_str(),
                             force ? "written as it is" : "not written (--force writes it anyway)");
                status = kFileProblem;
            }
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "mivotool unpack: %s: entry %s skipped: %s\n", pos[0].c_str(),
                         mivo::SjisToUtf8(e.Name()).c_str(), ex.what());
            status = kFileProblem;
        }
    }
    return status;
}

int RunVerify(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {}, seen);
    if (pos.size() != 1) throw UsageError("expected ARCHIVE");
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    int bad = 0, unchecked = 0;
    for (int i = 0; i < a.Count(); ++i) {
        const mivo::TVrFile& e = a[i];
        if (!a.HasChecksum(e)) ++unchecked;
        try {
            uint32_t found = 0;
            if (!a.StreamEntry(
                    e, [](const char*, size_t) {}, &found)) {
                std::printf("%s\n", Mismatch(pos[0], e, found).c_str());
                ++bad;
            }
        } catch (const std::exception& ex) {
            std::printf("%s: entry %s: %s\n", pos[0].c_str(), mivo::SjisToUtf8(e.Name()).c_str(),
                        ex.what());
            ++bad;
        }
    }
    std::printf("%d entries, %d damaged", a.Count(), bad);
    if (unchecked > 0) std::printf(", %d without a checksum (version %d)", unchecked, a.Version());
    std::printf("\n");
    return bad ? kFileProblem : kOk;
}

// Files below dir that go into the archive `out`: never the archive itself,
// its segments, or temporary segments of an unfinished earlier pack.
std::vector<std::string> PackedNames(const std::string& dir, const std::string& out,
                                     bool& passed_over) {
    std::error_code ec;
    std::vector<std::filesystem::path> own;
    for (int i = 0; i < 1000; ++i) {
        std::string seg = mivo::TTpBigFileStream::SegmentName(out, i);
        if (i > 0 && !std::filesystem::exists(seg, ec)) break;
        own.push_back(std::filesystem::weakly_canonical(seg, ec));
    }
    auto out_dir =
        std::filesystem::weakly_canonical(std::filesystem::absolute(out).parent_path(), ec);
    std::string canonical_out = (out_dir / std::filesystem::path(out).filename()).string();
    std::vector<std::string> skipped;
    std::vector<std::string> names;
    for (const std::string& name : mivo::ListFilesUnder(dir, "", &skipped)) {
        auto path = mivo::FindFileUnder(dir, name);
        if (!path) continue;
        auto real = std::filesystem::weakly_canonical(*path, ec);
        if (std::find(own.begin(), own.end(), real) != own.end()) continue;
        if (mivo::AtomicBigFile::IsTempSegmentOf(canonical_out, real.string())) continue;
        names.push_back(name);
    }
    for (const std::string& line : skipped) {
        std::fprintf(stderr, "mivotool pack: %s\n", line.c_str());
        if (line.find("CP932") != std::string::npos) passed_over = true;
    }
    return names;
}

int RunPack(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {}, seen);
    if (pos.size() != 2) throw UsageError("expected DIR ARCHIVE");
    const std::string& dir = pos[0];
    const std::string& out = pos[1];
    if (!std::filesystem::is_directory(dir)) throw mivo::Error(dir + ": not a folder");
    // What a killed earlier pack left behind goes first.
    if (int n = mivo::AtomicBigFile::RemoveStaleTemps(out))
        std::fprintf(stderr,
                     "mivotool pack: removed %d temporary file%s of an unfinished pack of %s\n", n,
                     n == 1 ? "" : "s", out.c_str());
    TVrFileCollection a;
    a.Open(dir);  // not a file: the name is the folder the entries come from
    bool passed_over = false;
    for (const std::string& name : PackedNames(dir, out, passed_over)) a.AddEntry(name);
    // Every segment is written under a temporary name and renamed at the
    // end, so a failure or a kill leaves the old archive as it was.
    mivo::AtomicBigFile file(out);
    a.SaveTo(file.Stream());
    file.Commit();
    return passed_over ? kFileProblem : kOk;
}

}  // namespace

const std::vector<Command>& ArchiveCommands() {
    static const std::vector<Command> commands = {
        {"ls", "list the entries of an archive",
         "usage: mivotool ls [--json] ARCHIVE\n\n"
         "One line per entry in directory order: stored size, stored flag (1 = as is,\n"
         "0 = deflated), CRC-32 (8 hex digits) and name (UTF-8), separated by tabs.\n"
         "--json prints an array of objects with name, size, stored, timestamp (DOS\n"
         "date-time), crc32 and raw_crc (1 when the CRC covers the unpacked bytes).\n",
         RunLs},
        {"cat", "write one entry's bytes to standard output",
         "usage: mivotool cat [--force] ARCHIVE NAME\n\n"
         "Writes the entry's contents (inflated) to standard output. NAME is UTF-8,\n"
         "with '\\' between folders, matched without regard to letter case.\n"
         "An entry whose CRC-32 differs from the directory's is reported and not\n"
         "written (exit status 1); --force writes it anyway (still exit status 1).\n",
         RunCat},
        {"verify", "check every entry of an archive against its checksum",
         "usage: mivotool verify ARCHIVE\n\n"
         "Reads every entry (inflating compressed ones) and compares its CRC-32 with\n"
         "the directory's. Prints one line per damaged entry and a summary; exit\n"
         "status 1 when any entry is damaged. Archives before version 101 carry no\n"
         "checksums: their entries are only checked to inflate.\n",
         RunVerify},
        {"unpack", "extract every entry into a folder",
         "usage: mivotool unpack [--force] ARCHIVE DIR\n\n"
         "Extracts every entry below DIR; names become UTF-8 paths with '/'.\n"
         "An entry that cannot be written (a name that would reach outside DIR or\n"
         "has no UTF-8 spelling, a file where a folder should be) is skipped with\n"
         "a line naming it, and the rest is extracted (exit status 1). An entry\n"
         "whose CRC-32 differs from the directory's is reported and not written\n"
         "unless --force is given (exit status 1 either way). Files are written\n"
         "through temporary files renamed into place.\n",
         RunUnpack},
        {"pack", "make an archive of a folder",
         "usage: mivotool pack DIR ARCHIVE\n\n"
         "Writes every file below DIR into a new archive (version 102). Files are\n"
         "deflated unless they are media or large, or deflating saves under a tenth.\n"
         "An archive over 1 GiB is split into segments: ARCHIVE, then its name with\n"
         "the extension .001, .002, ... Every segment is written under a temporary\n"
         "name (NAME.tmpPID) and renamed when all is written; temporary files of an\n"
         "earlier pack that was killed are removed first and never packed.\n"
         "Symbolic links are followed, but no folder is entered twice. A file whose\n"
         "name has no CP932 spelling is passed over with a message (exit status 1).\n",
         RunPack},
    };
    return commands;
}

}  // namespace mivotool
