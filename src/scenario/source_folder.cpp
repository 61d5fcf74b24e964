/*
 * Collects the .src files below a folder, gives each a page name, and scans a source for its
 * labels and anchors only when a jump first asks for that page. The constructor fixes the sorted
 * source list and an index from lower-cased page name to position. TargetsOf caches each scan in
 * scanned_, so a source is scanned for targets at most once per folder object. Build reads the
 * file again in full and passes the resolver to BuildPageFromSource, so jumps into sibling pages
 * trigger their scans on demand. The resolver captures this, so the folder must outlive it.
 */
#include "scenario/source_folder.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace fs = std::filesystem;

std::string ReadSourceText(const fs::path& p) {
    TMemoryStream m;
    m.LoadFromFile(p.string());
    return std::move(m.Bytes());
}

std::string PageNameOfSource(const fs::path& relative) {
    std::string name;
    // Each folder part is converted to CP932 and ends with a backslash, so "x/y/b.src" gives "x\",
    // "y\", then "b" plus ".zsb", or "x\y\b.zsb".
    for (const auto& part : relative.parent_path()) name += Utf8ToSjis(part.string()) + "\\";
    return name + Utf8ToSjis(relative.stem().string()) + ".zsb";
}

PageSourceFolder::PageSourceFolder(const fs::path& dir) : dir_(dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".src") files.push_back(e.path());
    // Sorting makes the order independent of directory iteration. If two paths give the same
    // lower-cased page name, the later one in sorted order wins in by_name_.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        Source s{f, PageNameOfSource(fs::relative(f, dir))};
        by_name_[sjis::LowerCase(s.page)] = sources_.size();
        sources_.push_back(std::move(s));
    }
}

const SourceTargets* PageSourceFolder::TargetsOf(const std::string& page) {
    const std::string key = sjis::LowerCase(page);
    // Keys are lower-cased, so page lookups ignore letter case and a page is found under any
    // casing of its name.
    if (auto it = scanned_.find(key); it != scanned_.end()) return &it->second;
    auto at = by_name_.find(key);
    if (at == by_name_.end()) return nullptr;
    const fs::path& file = sources_[at->second].file;
    return &scanned_.emplace(key, ScanSourceTargets(ReadSourceText(file), file.string()))
                .first->second;
}

TargetResolver PageSourceFolder::Resolver() {
    return [this](const std::string& page, const std::string& name, bool anchor) {
        TargetLookup r;
        const SourceTargets* t = TargetsOf(page);
        if (!t) {
            r.missing = "no source of that page in " + dir_.string();
            return r;
        }
        // Anchors are found by key. Labels are searched in order and the first equal one wins.
        // When nothing matches, r.index keeps its default and missing stays empty, which tells a
        // missing target apart from a missing page.
        if (anchor) {
            if (auto it = t->anchors.find(name); it != t->anchors.end()) r.index = it->second;
        } else {
            for (const auto& [label, index] : t->labels)
                if (label == name) {
                    r.index = index;
                    break;
                }
        }
        return r;
    };
}

// The file is read again here, apart from the target cache, and any error ReadSourceText raises
// reaches the caller.
void PageSourceFolder::Build(const Source& source, TPage& out) {
    BuildPageFromSource(ReadSourceText(source.file), source.file.string(), source.page, out,
                        Resolver());
}

}  // namespace mivo
