#pragma once
// The scenario sources below a folder: each *.src is the page of its path
// ("intro/a.src" is the page "intro\a.zsb"). Built together, or one at a
// time, jumps between them resolve by label and by anchor.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenario/page_source.hpp"

namespace mivo {

class PageSourceFolder {
  public:
    struct Source {
        std::filesystem::path file;
        std::string page;  // the page's name in the game (CP932)
    };

    // Finds every *.src below dir (a folder that is missing holds none).
    explicit PageSourceFolder(const std::filesystem::path& dir);

    // In the order of their paths.
    const std::vector<Source>& Sources() const { return sources_; }
    // Builds one of them.
    void Build(const Source& source, TPage& out);
    // Resolves labels and anchors of the pages of this folder, reading a
    // source the first time a jump needs it.
    TargetResolver Resolver();

  private:
    const SourceTargets* TargetsOf(const std::string& page);

    std::filesystem::path dir_;
    std::vector<Source> sources_;
    std::map<std::string, size_t> by_name_;  // lower-cased page name -> source
    std::map<std::string, SourceTargets> scanned_;
};

// A source file's bytes; raises an Error naming it.
std::string ReadSourceText(const std::filesystem::path& file);

// "intro/a.src" below a sources folder -> "intro\a.zsb".
std::string PageNameOfSource(const std::filesystem::path& relative);

}  // namespace mivo
