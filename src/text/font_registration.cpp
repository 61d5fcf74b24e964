/*
 * Gives the ".zft" pixel fonts a game ships a file path each, so the pixel-font manager can open
 * them. RegisterArchivePixelFonts first collects each font's name together with a deferred reader
 * of its bytes. For each font it then gets an empty working file from TFontTempFiles::Create,
 * writes the bytes into it and offers the path to the manager. Accepted files stay until the
 * TFontTempFiles destructor; rejected or failing ones are deleted at once.
 */
#include "text/font_registration.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "data/loosefiles.hpp"
#include "core/text_encoding.hpp"

namespace mivo {

namespace {

constexpr char kNoWorkingFile[] = "作業用ファイルが作成できません";

bool IsPixelFontName(std::string_view name) { return sjis::SameText(GameExtensionOf(name), ".zft"); }

}  // namespace

// Errors are swallowed through the error code. The folder goes last, since it can be removed only
// once the files in it are gone.
TFontTempFiles::~TFontTempFiles() {
    std::error_code ec;
    for (const std::string& f : files_) std::filesystem::remove(f, ec);
    if (!dir_.empty()) std::filesystem::remove(dir_, ec);
}

std::string TFontTempFiles::Create() {
    if (dir_.empty()) {
        std::error_code ec;
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder for its owner only;
        // the folder is made once, on the first call.
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "mivoplayer-fonts-XXXXXX").string();
        if (ec || !::mkdtemp(tmpl.data())) throw Error(kNoWorkingFile);
        dir_ = tmpl;
    }
    // The folder is ours alone; a name taken anyway is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Numbers are eight hex digits, so the third file is font00000002.zft; a CreateNew open
        // that raises counts as a name already taken.
        std::snprintf(name, sizeof name, "/font%08X.zft", unsigned(next_++));
        const std::string path = dir_ + name;
        try {
            TFileStream created(path, TFileStream::CreateNew);
        } catch (const Error&) {
            continue;
        }
        files_.push_back(path);
        return path;
    }
    throw Error(kNoWorkingFile);
}

void TFontTempFiles::Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
}

int RegisterArchivePixelFonts(TVrFileManager& files, TVrFileCollection* archive, TPixelFontManager& fonts,
                              TFontTempFiles& temp) {
    // (game name, writer of its bytes into a stream)
    std::vector<std::pair<std::string, std::function<void(TStream&)>>> found;
    if (archive) {
        std::vector<std::string> names;
        archive->RootNames(names);
        for (const std::string& n : names)
            if (IsPixelFontName(n))
                found.emplace_back(n, [archive, n](TStream& out) { archive->Extract(n, out); });
    } else if (!files.LooseDirectory().empty()) {
        const std::string root = files.LooseDirectory();
        // Loose files are searched at every depth, archive entries only at the root.
        for (const std::string& n : ListFilesUnder(root, ""))
            if (IsPixelFontName(n))
                found.emplace_back(n, [root, n](TStream& out) {
                    // The path is looked up again when the bytes are written, so a file gone since
                    // the listing raises the no-file error.
                    const std::optional<std::string> path = FindFileUnder(root, n);
                    if (!path) throw Error(NoFileMessage(n));
                    TFileStream in(*path, TFileStream::OpenRead);
                    out.CopyFrom(in, 0);
                });
    }

    int accepted = 0;
    for (const auto& [name, write] : found) {
        const std::string path = temp.Create();
        try {
            {
                TFileStream out(path, TFileStream::OpenReadWrite);
                write(out);
            }
            if (fonts.AddFontFile(path, SjisToUtf8(name))) {
                ++accepted;
                continue;
            }
        } catch (...) {
            // Neither a failing write nor a raising manager leaves a working file behind.
            temp.Remove(path);
            throw;
        }
        temp.Remove(path);
    }
    return accepted;
}

}  // namespace mivo
