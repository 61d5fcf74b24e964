#pragma once
// Whole-archive work for the tool: packing a folder, unpacking every entry,
// checking every entry's checksum. Each problem with one file or entry is
// reported as a line (naming the archive or file and what is wrong) and the
// rest goes on; the result says whether anything went wrong.
#include <functional>
#include <string>

#include "data/vrfiles.hpp"

namespace mivo {

using ReportLine = std::function<void(const std::string& line)>;

// Writes every file below `folder` into a new archive `out` (version 102),
// split into 1 GiB segments named as the archive reader looks for them, all
// written under temporary names and renamed when everything is written.
// Temporary segments left by a killed earlier pack are removed first and are
// never packed, nor is the archive itself. Symbolic links are followed but
// no folder is entered twice. Files whose names have no CP932 spelling are
// passed over (false is returned; the archive is written without them).
bool PackFolder(const std::string& folder, const std::string& out, const ReportLine& report);

struct UnpackOptions {
    bool force = false;  // write entries whose checksum does not match
};
// Every entry into a file below `root`, each through a temporary file
// renamed into place. The path is checked as it is written (UTF-8 parts
// converted without loss, no '/', "." or ".." in a part); an entry that
// cannot be written is passed over with a line and the rest extracted.
// False when any entry was passed over or damaged.
bool UnpackArchive(TVrFileCollection& archive, const std::string& root,
                   const UnpackOptions& options, const ReportLine& report);

// Reads every entry and compares its checksum; one line per damaged entry
// and a summary line. False when any entry is damaged.
bool VerifyArchive(TVrFileCollection& archive, const ReportLine& report, const ReportLine& summary);

// "ARCHIVE: entry NAME: checksum mismatch (CRC-32 x, the directory says y)".
std::string ChecksumMismatchLine(const TVrFileCollection& archive, const TVrFile& entry,
                                 uint32_t found);

}  // namespace mivo
