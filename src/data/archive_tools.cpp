/*
 * Carries out whole-archive work on a TVrFileCollection: packing a folder, extracting every entry,
 * and checking every entry's CRC-32. PackFolder collects names through PackedNames, adds them, and
 * saves through an AtomicBigFile, so segments only appear at out on Commit. UnpackArchive checks
 * each entry's target with UnpackPath and writes it with UnpackEntry, which streams into an
 * AtomicFileWriter. Each per-entry problem goes to the ReportLine callback and the loop continues;
 * the bool result only tells whether any problem was seen.
 */
#include "data/archive_tools.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "data/atomic_file.hpp"
#include "data/loosefiles.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace fs = std::filesystem;

namespace {

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// Entry names are CP932 and are converted for report lines only.
std::string EntryOf(const TVrFileCollection& a, const TVrFile& e) {
    return a.FileName() + ": entry " + SjisToUtf8(e.Name());
}

// Where an entry goes below root, checked on the UTF-8 path that is really
// written: every part converts from CP932 without loss and is a plain name.
// Nothing, with the reason, otherwise.
std::optional<fs::path> UnpackPath(const fs::path& root, const std::string& name,
                                   std::string& why) {
    auto parts = SplitGameName(name);
    if (!parts) {
        why = "the name reaches outside the folder";
        return std::nullopt;
    }
    fs::path out = root;
    for (const std::string& part : *parts) {
        // Checked before converting, because SjisToUtf8 would turn bad bytes into '?' and the file
        // would be written under a different name.
        if (!IsValidSjis(part)) {
            why = "the name has bytes that are not CP932 text";
            return std::nullopt;
        }
        std::string utf8 = SjisToUtf8(part);
        // The check runs on the converted bytes actually handed to the file system: an empty part,
        // "." or "..", a '/', or a NUL would change where the path leads.
        if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find('/') != std::string::npos ||
            utf8.find('\0') != std::string::npos) {
            why = "the name does not make a safe path";
            return std::nullopt;
        }
        out /= utf8;
    }
    return out;
}

// Entry timestamps are DOS date-times, converted through Unix time to the file clock. A failure is
// ignored through ec, which leaves the file's time unchanged.
void SetModified(const fs::path& path, int32_t dos) {
    auto when = std::chrono::system_clock::from_time_t(static_cast<time_t>(UnixTimeOfDos(dos)));
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when), ec);
}

// One entry into its file; false (nothing written) when the checksum does
// not match and force is off.
bool UnpackEntry(TVrFileCollection& a, const TVrFile& e, const fs::path& out, bool force,
                 uint32_t& found) {
    // Creates the folders of nested entries. Writing through AtomicFileWriter means a throw or an
    // early return leaves no partial file at out.
    fs::create_directories(out.parent_path());
    AtomicFileWriter file(out.string());
    bool ok = a.StreamEntry(
        e, [&](const char* d, size_t n) { file.Write(d, n); }, &found);
    // Returning before Commit lets the writer's destructor delete the temporary file.
    if (!ok && !force) return false;
    file.Commit();
    if (e.timestamp != 0) SetModified(out, e.timestamp);
    // With force the file is kept, but false still reports the mismatch to the caller.
    return ok;
}

// Files below folder that go into `out`: never the archive itself, its
// segments, or temporary segments of an unfinished pack.
std::vector<std::string> PackedNames(const std::string& folder, const std::string& out,
                                     const ReportLine& report, bool& passed_over) {
    std::error_code ec;
    std::vector<fs::path> own;
    // Collects the segments of out that exist (segment 0 always, then up to the first missing one,
    // at most 1000), so a folder holding its own archive never packs the archive into itself.
    for (int i = 0; i < 1000; ++i) {
        std::string seg = TTpBigFileStream::SegmentName(out, i);
        if (i > 0 && !fs::exists(seg, ec)) break;
        own.push_back(fs::weakly_canonical(seg, ec));
    }
    // Built from the canonical folder plus the file name because out may not exist yet.
    // IsTempSegmentOf compares whole strings, so this must have the same form as the canonical
    // paths it is compared with.
    fs::path out_dir = fs::weakly_canonical(fs::absolute(out).parent_path(), ec);
    std::string canonical_out = (out_dir / fs::path(out).filename()).string();
    std::vector<std::string> skipped, names;
    for (const std::string& name : ListFilesUnder(folder, "", &skipped)) {
        auto path = FindFileUnder(folder, name);
        if (!path) continue;
        fs::path real = fs::weakly_canonical(*path, ec);
        if (std::find(own.begin(), own.end(), real) != own.end()) continue;
        if (AtomicBigFile::IsTempSegmentOf(canonical_out, real.string())) continue;
        names.push_back(name);
    }
    for (const std::string& line : skipped) {
        report(line);
        // A skipped line that mentions CP932 marks a file left out for its name; other skips are
        // only reported.
        if (line.find("CP932") != std::string::npos) passed_over = true;
    }
    return names;
}

}  // namespace

std::string ChecksumMismatchLine(const TVrFileCollection& archive, const TVrFile& entry,
                                 uint32_t found) {
    return EntryOf(archive, entry) + ": checksum mismatch (CRC-32 " + Hex(found) +
           ", the directory says " + Hex(entry.checksum) + ")";
}

bool PackFolder(const std::string& folder, const std::string& out, const ReportLine& report) {
    if (!IsDirectory(folder)) throw Error(folder + ": not a folder");
    // What a killed earlier pack left behind goes first.
    if (int n = AtomicBigFile::RemoveStaleTemps(out))
        report("removed " + std::to_string(n) + " temporary file" + (n == 1 ? "" : "s") +
               " of an unfinished pack of " + out);
    TVrFileCollection a;
    a.Open(folder);  // not a file: the name is the folder the entries come from
    bool passed_over = false;
    for (const std::string& name : PackedNames(folder, out, report, passed_over)) a.AddEntry(name);
    AtomicBigFile file(out);
    // Nothing becomes visible at out until Commit; an exception here lets AtomicBigFile's
    // destructor delete the temporary segments.
    a.SaveTo(file.Stream());
    file.Commit();
    // False only when some file was passed over for its name; the archive is written either way.
    return !passed_over;
}

bool UnpackArchive(TVrFileCollection& archive, const std::string& root,
                   const UnpackOptions& options, const ReportLine& report) {
    fs::create_directories(root);
    bool all_well = true;
    // Entries are handled one by one: a refused path, a mismatch or an exception is reported,
    // all_well goes false, and the next entry is tried.
    for (int i = 0; i < archive.Count(); ++i) {
        const TVrFile& e = archive[i];
        std::string why;
        auto out = UnpackPath(root, e.Name(), why);
        if (!out) {
            report(EntryOf(archive, e) + " skipped: " + why);
            all_well = false;
            continue;
        }
        try {
            uint32_t found = 0;
            if (!UnpackEntry(archive, e, *out, options.force, found)) {
                // found holds the CRC-32 actually computed, so the line shows both values.
                report(ChecksumMismatchLine(archive, e, found) + "; " +
                       (options.force ? "written as it is"
                                      : "not written (--force writes it anyway)"));
                all_well = false;
            }
        } catch (const std::exception& ex) {
            report(EntryOf(archive, e) + " skipped: " + ex.what());
            all_well = false;
        }
    }
    return all_well;
}

bool VerifyArchive(TVrFileCollection& archive, const ReportLine& report,
                   const ReportLine& summary) {
    int bad = 0, unchecked = 0;
    for (int i = 0; i < archive.Count(); ++i) {
        const TVrFile& e = archive[i];
        // An entry without a stored checksum is still streamed, so read errors count for it too;
        // it is only tallied for the summary.
        if (!archive.HasChecksum(e)) ++unchecked;
        try {
            uint32_t found = 0;
            // The sink throws the data away; only StreamEntry's checksum verdict and any exception
            // matter.
            if (!archive.StreamEntry(
                    e, [](const char*, size_t) {}, &found)) {
                report(ChecksumMismatchLine(archive, e, found));
                ++bad;
            }
        } catch (const std::exception& ex) {
            report(EntryOf(archive, e) + ": " + ex.what());
            ++bad;
        }
    }
    std::string line =
        std::to_string(archive.Count()) + " entries, " + std::to_string(bad) + " damaged";
    if (unchecked > 0)
        line += ", " + std::to_string(unchecked) + " without a checksum (version " +
                std::to_string(archive.Version()) + ")";
    summary(line);
    return bad == 0;
}

}  // namespace mivo
