// File names inside a film: relative to the film's own folder.
#include "core/sjis.hpp"
#include "graphics/film_file.hpp"

namespace mivo {

namespace {

// The film's folder: its name up to and including the last "\".
std::string FolderOf(const std::string& film_name) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < film_name.size(); i += sjis::CharLen(film_name, i))
        if (film_name[i] == '\\') last = i;
    return last == std::string::npos ? std::string() : film_name.substr(0, last + 1);
}

bool IsAbsolute(const std::string& name) {
    return (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':');
}

}  // namespace

std::string FilmRelativeName(const std::string& film_name, const std::string& name) {
    if (name.size() <= 1 || IsAbsolute(name)) return name;
    const std::string folder = FolderOf(film_name);
    if (name.compare(0, 3, "..\\") != 0) return folder + name;
    // The folder in parts, each with its "\": a network part ("\\host\") or
    // a drive ("C:\") counts as one.
    std::string up = sjis::UpperCase(folder);
    if (!up.empty() && up.back() != '\\') up += '\\';
    std::vector<std::string> parts;
    size_t i = 0;
    if (up.compare(0, 2, "\\\\") == 0) {
        size_t end = up.find('\\', 2);
        i = end == std::string::npos ? up.size() : end + 1;
        parts.push_back(up.substr(0, i));
    } else if (up.size() >= 3 && up[1] == ':' && up[2] == '\\') {
        parts.push_back(up.substr(0, 3));
        i = 3;
    }
    size_t begin = i;
    while (i < up.size()) {
        if (up[i] == '\\') {
            parts.push_back(up.substr(begin, i + 1 - begin));
            begin = i + 1;
        }
        i += sjis::CharLen(up, i);
    }
    std::string rest = name;
    while (!parts.empty() && rest.compare(0, 3, "..\\") == 0) {
        parts.pop_back();
        rest.erase(0, 3);
    }
    std::string out;
    for (const std::string& p : parts) out += p;
    return out + rest;
}

std::string FilmWipePictureName(const std::string& film_name, const std::string& name) {
    if (IsAbsolute(name)) return name;
    return FolderOf(film_name) + name;
}

}  // namespace mivo
