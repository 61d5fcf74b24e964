// The functions that read and copy the game's files: "FileExists",
// "LoadTextFile", "CopyFile" ("mem:" and "save:" files) and "ExtractFile"
// (files of the game data written into a folder on disk).
#include <cstdlib>
#include <filesystem>

#include "core/sjis.hpp"
#include "data/loosefiles.hpp"
#include "data/save_file.hpp"
#include "data/streams.hpp"
#include "core/text_encoding.hpp"
#include "scenario/game_state_functions.hpp"
#include "scenario/project.hpp"
#include "script/jstrings.hpp"

namespace mivo {

using script::FindSysFunction;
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
    // A "save:" file is kept in save.dat as well.
    if (HasPrefix(dst, "save:") && p.SaveData()) {
        p.SaveData()->Put(dst, std::move(bytes));
        p.SaveData()->Commit();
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

std::string HomeFolder(const char* xdg, const char* fallback) {
    if (const char* v = std::getenv(xdg); v && *v) return v;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback;
}

// The folder argument on disk; "" when it names no folder allowed.
std::string DestinationFolder(TProject& p, std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    std::string base;
    if (folder[0] == '{') {
        size_t close = folder.find('}');
        if (close == std::string::npos) return {};
        std::string which = folder.substr(1, close - 1);
        if (sjis::SameText(which, "Desktop"))
            base = HomeFolder("XDG_DESKTOP_DIR", "Desktop");
        else if (sjis::SameText(which, "MyDocuments"))
            base = HomeFolder("XDG_DOCUMENTS_DIR", "Documents");
        else
            return {};
        folder.erase(0, close + 1);
        if (!folder.empty() && folder[0] == '\\') folder.erase(0, 1);
    } else {
        // Only folders inside the game's own folder.
        if (folder[0] == '\\') folder.erase(0, 1);
        if (folder.find("..") != std::string::npos || folder.find(':') != std::string::npos)
            folder.clear();
        base = p.ProgramFolder();
    }
    std::string rel = SjisToUtf8(folder);
    for (char& ch : rel)
        if (ch == '\\') ch = '/';
    std::filesystem::path dir = std::filesystem::path(base) / rel;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

void ExtractFile(TProject& p, TFuncCall& c) {
    // Without a folder the user would pick one; there is no folder dialog.
    if (!c.Has(2)) return c.SetBool(false);
    const std::string dest = DestinationFolder(p, c.Str(2));
    if (dest.empty()) return c.SetBool(false);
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
            std::filesystem::path target = std::filesystem::path(dest) / SjisToUtf8(NameOnly(f));
            if (confirm && std::filesystem::exists(target) &&
                !p.Confirm(SjisToUtf8(Utf8ToSjis(target.string())) +
                           "\r\n\r\n既に同名のファイルが存在します。上書きしますか？"))
                continue;
            TMemoryStream(std::move(bytes)).SaveToFile(target.string());
            wrote = true;
        }
    }
    c.SetBool(wrote);
}

}  // namespace

bool CallFileFunction(TProject& project, TFuncCall& c) {
    static const int kFileExists = FindSysFunction("FileExists");
    static const int kLoadTextFile = FindSysFunction("LoadTextFile");
    static const int kCopyFile = FindSysFunction("CopyFile");
    static const int kExtractFile = FindSysFunction("ExtractFile");
    if (c.index == kFileExists) {
        const std::string name = c.Str(0);
        c.SetBool(!name.empty() && project.Files().Exists(name));
    } else if (c.index == kLoadTextFile) {
        LoadTextFile(project, c);
    } else if (c.index == kCopyFile) {
        CopyFile(project, c);
    } else if (c.index == kExtractFile) {
        ExtractFile(project, c);
    } else {
        return false;
    }
    return true;
}

}  // namespace mivo
