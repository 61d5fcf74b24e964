// mivotool ls / cat / verify / unpack / pack: looking into game archives and making them.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/error.hpp"
#include "data/archive_tools.hpp"
#include "data/vrfiles.hpp"
#include "core/text_encoding.hpp"
#include "tool.hpp"

namespace mivotool {

namespace {

using mivo::TVrFileCollection;

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // Reading each byte as unsigned char keeps bytes above 0x7F from being negative, so they do
    // not fall into the below-0x20 branch.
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
    // stat follows symbolic links, so a link to a regular file passes. A missing path or a folder
    // is reported as an Error before Open is tried.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw mivo::Error(path + ": no such archive file");
    a.Open(path);
}

// Splits arguments into positionals and flags. Any argument of two or more characters starting
// with '-' must appear in flags, or it is a UsageError; a lone "-" counts as positional. Accepted
// flags are appended to seen, so a repeated flag appears twice; callers only test seen for
// emptiness, which works because each caller allows at most one flag.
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

// Lists entries in directory order, either as tab-separated lines or, with --json, as one JSON
// array.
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
        // Names are converted from Shift_JIS to UTF-8 before printing, and in JSON they are also
        // escaped by JsonString.
        std::string name = mivo::SjisToUtf8(e.Name());
        if (json) {
            // Every object after the first is preceded by a comma and each begins on its own line,
            // so the array never has a trailing comma.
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
    // An empty archive prints "[]"; otherwise the closing bracket goes on a line of its own after
    // the last object.
    if (json) std::printf("%s]\n", a.Count() ? "\n" : "");
    return kOk;
}

// Writes one entry's inflated bytes to stdout. NAME is converted from UTF-8 to Shift_JIS before
// Find, because the lookup is done against the directory's stored names.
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
    // StreamEntry stores the checksum it computed in found, and ChecksumMismatchLine uses it when
    // reporting a mismatch.
    uint32_t found = 0;
    // Damaged data is not handed on unless asked for: a pass over the entry
    // first (it is streamed, never held, so this costs reading it twice).
    if (!force && !a.StreamEntry(
                      *e, [](const char*, size_t) {}, &found)) {
        std::fprintf(stderr, "mivotool cat: %s; nothing written (--force writes it anyway)\n",
                     mivo::ChecksumMismatchLine(a, *e, found).c_str());
        return kFileProblem;
    }
    // Without --force this is the second read of the entry; with --force it is the only one. A
    // failed fwrite throws out of the callback. A checksum mismatch found on this pass still
    // returns kFileProblem, after the bytes have been written.
    bool ok = a.StreamEntry(
        *e,
        [](const char* d, size_t n) {
            if (std::fwrite(d, 1, n, stdout) != n) throw mivo::Error("stdout: write error");
        },
        &found);
    // fflush surfaces write errors still held in stdout's buffer that the fwrite calls did not
    // report.
    if (std::fflush(stdout) != 0) throw mivo::Error("stdout: write error");
    if (!ok) {
        std::fprintf(stderr, "mivotool cat: %s; written as it is\n",
                     mivo::ChecksumMismatchLine(a, *e, found).c_str());
        return kFileProblem;
    }
    return kOk;
}

// Prefixes each report line with the command name, for example "mivotool unpack: ...", and sends
// it to stderr.
void ToStderr(const char* command, const std::string& line) {
    std::fprintf(stderr, "mivotool %s: %s\n", command, line.c_str());
}

int RunUnpack(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {"--force"}, seen);
    if (pos.size() != 2) throw UsageError("expected ARCHIVE DIR");
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    mivo::UnpackOptions options;
    options.force = !seen.empty();
    // UnpackArchive reports each skipped or damaged entry through the callback. Its false result
    // becomes status kFileProblem, even though the other entries were extracted.
    bool ok = mivo::UnpackArchive(a, pos[1], options,
                                  [](const std::string& l) { ToStderr("unpack", l); });
    return ok ? kOk : kFileProblem;
}

int RunVerify(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {}, seen);
    if (pos.size() != 1) throw UsageError("expected ARCHIVE");
    TVrFileCollection a;
    OpenArchive(a, pos[0]);
    // Both report callbacks print to stdout, so damaged-entry lines and the summary are normal
    // output, not errors.
    auto print = [](const std::string& l) { std::printf("%s\n", l.c_str()); };
    return mivo::VerifyArchive(a, print, print) ? kOk : kFileProblem;
}

int RunPack(const Args& args) {
    std::vector<std::string> seen;
    auto pos = Positional(args, {}, seen);
    if (pos.size() != 2) throw UsageError("expected DIR ARCHIVE");
    // PackFolder creates the archive from the path itself, so no archive is opened here; its
    // messages go to stderr.
    bool ok = mivo::PackFolder(pos[0], pos[1], [](const std::string& l) { ToStderr("pack", l); });
    return ok ? kOk : kFileProblem;
}

}  // namespace

const std::vector<Command>& ArchiveCommands() {
    // A static local table, built once on first call and returned by reference. Each entry holds
    // the command name, a one-line summary, its usage text and the function that runs it.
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
