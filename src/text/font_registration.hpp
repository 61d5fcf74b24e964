#pragma once
// Start-up registration of the pixel fonts a game ships. Every ".zft" file
// in the root of an added archive (or anywhere below the loose-file
// directory) is copied to a working file of its own and offered to the
// pixel-font manager, which keeps it open; the working files are deleted
// when the TFontTempFiles list goes, at exit.
#include <cstdint>
#include <string>
#include <vector>

#include "data/vrfiles.hpp"
#include "text/packfonts.hpp"

namespace mivo {

class TFontTempFiles {
public:
    TFontTempFiles() = default;
    ~TFontTempFiles();
    TFontTempFiles(const TFontTempFiles&) = delete;
    TFontTempFiles& operator=(const TFontTempFiles&) = delete;

    // A new empty working file in a private folder of the system's temporary
    // directory. Raises "作業用ファイルが作成できません" when none can be made.
    std::string Create();
    // Deletes a working file now.
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return files_; }

private:
    std::string dir_;
    std::vector<std::string> files_;
    uint32_t next_ = 0;
};

// Registers the pixel fonts of an archive just added to `files`, or, when
// `archive` is null, of the loose-file directory just set. Returns how many
// the manager accepted; the working copies of the others are deleted at
// once. A damaged font file raises the manager's error naming the file as
// the game names it (its working copy deleted); an archive entry that
// cannot be read raises the archive's error.
int RegisterArchivePixelFonts(TVrFileManager& files, TVrFileCollection* archive, TPixelFontManager& fonts,
                              TFontTempFiles& temp);

}  // namespace mivo
