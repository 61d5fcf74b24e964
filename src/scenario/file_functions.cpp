// The functions that read and copy the game's files: "FileExists",
// "LoadTextFile", "CopyFile" ("mem:" and "save:" files) and "ExtractFile"
// (files of the game data written into a folder on disk), and "OpenUrl".
#include "core/sjis.hpp"
#include "core/text_encoding.hpp"
#include "data/loosefiles.hpp"
#include "data/save_file.hpp"
#include "data/streams.hpp"
#include "scenario/game_state_functions.hpp"
#include "scenario/game_writes.hpp"
#include "scenario/project.hpp"
#include "script/jstrings.hpp"

namespace mivo {

using script::TFuncCall;

namespace {

bool HasPrefix(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && sjis::SameText(name.substr(0, prefix.size()), prefix);
}

void LoadTextFile(TProject& p, TFuncCall& c) {
    std::string bytes;
    if (!p.ReadGameFile(c.Str(1), bytes) || bytes.empty()) return c.SetBool(false);
    std::vector<std::string> lines = script::SplitLines(bytes);
    if (lines.empty()) return c.SetBool(false);
    script::TCustomParam& a = c.Var(0);
    a.SetDims({static_cast<int32_t>(lines.size())});
    for (size_t i = 0; i < lines.size(); ++i) a.SetStrAt(static_cast<int64_t>(i), lines[i]);
    c.SetBool(true);
}

void CopyFile(TProject& p, TFuncCall& c) {
    const std::string src = c.Str(0), dst = c.Str(1);
    std::string bytes;
    if (!(HasPrefix(src, "mem:") || HasPrefix(src, "save:")) || !p.ReadGameFile(src, bytes))
        return c.SetBool(false);
    p.StoreMemoryFile(dst, bytes);
    // A "save:" file is kept in save.dat as well; FALSE when it could not be.
    if (HasPrefix(dst, "save:") && p.SaveData()) {
        p.SaveData()->Put(dst, std::move(bytes));
        if (!p.CommitSaveData()) return c.SetBool(false);
    }
    c.SetBool(true);
}

// A file name against a pattern of '*' and '?', letters without regard to
// case, characters whole.
bool Matches(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t i = 0;; i += sjis::CharLen(name, i)) {
            if (Matches(name.substr(i), pattern.substr(1))) return true;
            if (i >= name.size()) return false;
        }
    }
    if (name.empty()) return false;
    size_t n = sjis::CharLen(name, 0), m = sjis::CharLen(pattern, 0);
    if (pattern[0] == '?' && m == 1) return Matches(name.substr(n), pattern.substr(1));
    if (n != m || !sjis::SameText(name.substr(0, n), pattern.substr(0, m))) return false;
    return Matches(name.substr(n), pattern.substr(m));
}

std::string NameOnly(const std::string& name) {
    std::string folder = GameFolderOf(name);
    return folder.empty() ? name : name.substr(folder.size() + 1);
}

void ExtractFile(TProject& p, TFuncCall& c) {
    // Without a folder the user would pick one; there is no folder dialog.
    if (!c.Has(2)) return c.SetBool(false);
    std::string why;
    const auto dest = OpenGameWriteFolder(p.WriteRoots(), c.Str(2), why);
    if (!dest) {
        p.Trace("  (ExtractFile: " + why + "; nothing written)");
        return c.SetBool(false);
    }
    const bool confirm = c.Has(1) ? c.Bool(1) : true;
    const script::TCustomParam& names = c.Arg(0);
    bool wrote = false;
    for (int64_t k = 0; k < names.GetCount(); ++k) {
        std::string element = names.GetStrAt(k);
        if (!element.empty() && element[0] == '\\') element.erase(0, 1);
        std::vector<std::string> files;
        if (element.find_first_of("*?") != std::string::npos) {
            std::string folder = GameFolderOf(element);
            std::string pattern = NameOnly(element);
            std::vector<std::string> listed;
            p.Files().FileList(folder, listed);
            for (const std::string& f : listed)
                if (Matches(NameOnly(f), pattern)) files.push_back(f);
        } else {
            files.push_back(element);
        }
        for (const std::string& f : files) {
            std::string bytes;
            if (!p.ReadGameFile(f, bytes)) continue;
            const std::string name = DiskNameOf(f);
            if (name.empty()) {
                p.Trace("  (ExtractFile: \"" + SjisToUtf8(f) +
                        "\" is no file name to write; passed over)");
                continue;
            }
            const std::string target = dest->Path() + "/" + name;
            if (confirm && dest->Has(name) &&
                !p.Confirm(target + "\r\n\r\n既に同名のファイルが存在します。上書きしますか？"))
                continue;
            // A link or a folder in the file's place is refused; the other
            // files still go. A write that fails (a full disk) ends the
            // evaluation.
            std::string refused;
            if (!dest->Write(name, bytes, refused)) {
                p.Trace("  (ExtractFile: " + refused + "; passed over)");
                continue;
            }
            wrote = true;
        }
    }
    c.SetBool(wrote);
}

// A page on the web or a mail to write: only addresses that a browser or a
// mail program opens. A game's folder or any other local name is never
// handed to the desktop, which would open a file or start a program with
// the user's rights; "ftp" addresses are no longer opened by browsers.
bool IsWebAddress(std::string_view s) {
    return s.starts_with("http://") || s.starts_with("https://") || s.starts_with("mailto:");
}

void OpenUrl(TProject& p, TFuncCall& c) {
    const std::string url = c.Str(0);
    if (IsWebAddress(url)) {
        p.OpenUrl(SjisToUtf8(url));
    } else {
        p.Trace("  (OpenUrl: \"" + SjisToUtf8(url) +
                "\" is no web or mail address; nothing is opened)");
    }
    // The game is told nothing either way.
    c.SetBool(false);
}

void FileExists(TProject& p, TFuncCall& c) {
    const std::string name = c.Str(0);
    c.SetBool(!name.empty() && p.Files().Exists(name));
}

}  // namespace

std::span<const ProjectFunction> FileFunctions() {
    static constexpr ProjectFunction kTable[] = {{"FileExists", FileExists},
                                                 {"LoadTextFile", LoadTextFile},
                                                 {"CopyFile", CopyFile},
                                                 {"ExtractFile", ExtractFile},
                                                 {"OpenUrl", OpenUrl}};
    return kTable;
}

}  // namespace mivo
