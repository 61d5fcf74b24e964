/*
 * Reads and writes the project setting record in its binary layout, finds the disk number of a
 * file from the project's folder list, and reads a few fields from an install set record. Parse
 * and Serialize walk the same fields in the same order behind the same version tests, so the two
 * must be changed together. Variables and folder-disk pairs follow the fixed fields as counted
 * lists. The install set reader keeps only the disk, the project name and the whole-install flag;
 * every other field is read only to move past it.
 */
#include "scenario/project_file.hpp"

#include "core/byte_reader.hpp"
#include "core/extended.hpp"
#include "core/error.hpp"
#include "core/sjis.hpp"

namespace mivo {

// The name is upper-cased, then tried whole and then as each parent folder, longest first, against
// every folder of the list. For example, "data\bgm\a.mid" is tried as "DATA\BGM\A.MID\", then
// "DATA\BGM\", then "DATA\". The first folder that matches gives its disk, and no match gives 0.
int32_t TFolderDiskList::DiskOf(std::string_view file_name) const {
    std::string name = sjis::UpperCase(file_name);
    while (!name.empty()) {
        std::string with = name + "\\";
        for (const TFolderDisk& fd : items) {
            std::string folder = fd.folder;
            // A folder stored without a trailing backslash is compared with one, so "data" and
            // "data\" match the same names.
            if (folder.empty() || folder.back() != '\\') folder += '\\';
            if (sjis::SameText(folder, with)) return fd.disk;
        }
        // Up one folder (double-byte aware: a trail byte 0x5C is no separator).
        size_t cut = std::string::npos;
        // The name is walked by whole characters so that cut ends on the last real separator.
        for (size_t i = 0; i < name.size();) {
            size_t n = sjis::CharLen(name, i);
            if (n == 1 && name[i] == '\\') cut = i;
            i += n;
        }
        // No separator is left, so a top-level name that matched nothing gives 0.
        if (cut == std::string::npos) break;
        name.resize(cut);
    }
    return 0;
}

TProjectSetting TProjectSetting::Parse(std::string_view bytes, const std::string& source) {
    ByteReader r(bytes.data(), bytes.size(), source);
    TProjectSetting p;
    p.version = r.I32();
    // A newer version is refused before any other field is read.
    if (p.version > kMaxVersion)
        throw Error(source + ": project version " + std::to_string(p.version) +
                    " is newer than this player reads (versions up to " +
                    std::to_string(kMaxVersion) +
                    "); a newer player is needed (このバージョンには対応していません)");
    if (p.version < 0) r.Fail("negative version");
    p.name = r.Str();
    p.screen_width = r.I32();
    p.screen_height = r.I32();
    p.full_width = r.I32();
    p.full_height = r.I32();
    p.start_page = r.Str();
    if (p.version >= 110) p.exit_page = r.Str();
    p.registry_key = r.Str();
    p.image_key = r.I32();
    // The tests mix > and >=: save_status is present from 104, pause_inactive from 113, the others
    // from the number shown.
    if (p.version > 103) p.save_status = r.U8();
    if (p.version >= 106) p.frame_pacing = r.U8();
    if (p.version >= 109) p.media_extensions = r.Str();
    if (p.version > 112) p.pause_inactive = r.U8();
    if (p.version >= 114) p.reserved = r.U8();
    if (p.version >= 116) p.toolbar = r.U8();
    p.disk_prompt = r.Str();
    p.exit_notice = r.Str();
    // r.Count checks the count before it sizes the reserve.
    size_t m = r.Count(r.I32(), 5, "initial variable count");
    p.variables.reserve(m);
    for (size_t i = 0; i < m; ++i) {
        TParamData d;
        d.kind = r.U8();
        d.name = r.Str();
        // Kinds 1 to 4 carry a value; any other kind keeps only its kind and name, and Serialize
        // writes no value for it either.
        switch (d.kind) {
            case 1: d.int_value = r.I32(); break;
            case 2: d.float_value = r.Extended(); break;
            case 3: d.bool_value = r.U8() != 0; break;
            case 4: d.str_value = r.Str(); break;
            default: break;
        }
        p.variables.push_back(std::move(d));
    }
    size_t k = r.Count(r.I32(), 8, "folder-disk count");
    p.folder_disks.items.reserve(k);
    for (size_t i = 0; i < k; ++i) {
        TFolderDisk fd;
        fd.folder = r.Str();
        fd.disk = r.I32();
        p.folder_disks.items.push_back(std::move(fd));
    }
    return p;
}

std::string TProjectSetting::Serialize() const {
    std::string o;
    PutI32(o, version);
    PutStr(o, name);
    PutI32(o, screen_width);
    PutI32(o, screen_height);
    PutI32(o, full_width);
    PutI32(o, full_height);
    PutStr(o, start_page);
    if (version >= 110) PutStr(o, exit_page);
    PutStr(o, registry_key);
    PutI32(o, image_key);
    if (version > 103) PutU8(o, save_status);
    if (version >= 106) PutU8(o, frame_pacing);
    if (version >= 109) PutStr(o, media_extensions);
    if (version > 112) PutU8(o, pause_inactive);
    if (version >= 114) PutU8(o, reserved);
    if (version >= 116) PutU8(o, toolbar);
    PutStr(o, disk_prompt);
    PutStr(o, exit_notice);
    PutI32(o, static_cast<int32_t>(variables.size()));
    for (const TParamData& d : variables) {
        PutU8(o, d.kind);
        PutStr(o, d.name);
        switch (d.kind) {
            case 1: PutI32(o, d.int_value); break;
            case 2: {
                Extended10 e = EncodeExtended(d.float_value);
                o.append(reinterpret_cast<const char*>(e.data()), e.size());
                break;
            }
            case 3: PutU8(o, d.bool_value ? 1 : 0); break;
            case 4: PutStr(o, d.str_value); break;
            default: break;
        }
    }
    PutI32(o, static_cast<int32_t>(folder_disks.items.size()));
    for (const TFolderDisk& fd : folder_disks.items) {
        PutStr(o, fd.folder);
        PutI32(o, fd.disk);
    }
    return o;
}

// Without the five-byte "is" and three-digit header, version keeps its default and the reader
// starts at byte 0.
TMivoInstallSet TMivoInstallSet::Parse(std::string_view bytes, const std::string& source) {
    ByteReader r(bytes.data(), bytes.size(), source);
    TMivoInstallSet s;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (bytes.size() >= 5 && bytes[0] == 'i' && bytes[1] == 's' && digit(bytes[2]) && digit(bytes[3]) && digit(bytes[4])) {
        // For example, a header "is103" gives version 103.
        s.version = (bytes[2] - '0') * 100 + (bytes[3] - '0') * 10 + (bytes[4] - '0');
        r.Skip(5);
    }
    const int v = s.version;
    s.disk = r.I32();
    s.project_name = r.Str();
    for (int i = 0; i < 3; ++i) r.Str();
    r.U8();
    r.Str();
    r.U8();
    size_t n = r.Count(r.I32(), 16, "drive value count");
    r.Str();
    r.I32();
    r.U8();
    r.U8();
    r.Str();
    r.Str();
    // Each drive value is four numbers of width bytes: 8 above version 99, 4 otherwise. With n = 2
    // and version 103 this skips 2*4*8 = 64 bytes, then one more group of 4*8 = 32.
    size_t width = v > 99 ? 8 : 4;
    r.Skip(n * 4 * width);
    r.Skip(4 * width);
    r.U8();
    if (v > 100) r.U8();
    if (v > 101) {
        size_t m = r.Count(r.I32(), 4, "string count");
        for (size_t i = 0; i < m; ++i) r.Str();
    }
    // Versions up to 102 leave installed_whole at its default.
    if (v > 102) s.installed_whole = r.U8() != 0;
    return s;
}

}  // namespace mivo
