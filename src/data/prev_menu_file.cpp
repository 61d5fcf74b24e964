/*
 * Reads and writes preview menu files and their text form. All four directions go through
 * VisitButton, one template that lists a button's fields in file order with their version gates
 * and calls Ints, Bytes or Str on whatever visitor it is given. Reader pulls each field from a
 * ByteReader, Writer appends it to a string, and the text side uses TFieldTextWriter and
 * TFieldBlock, so for a given version the binary and text forms carry the same fields. A file is
 * the magic, three version digits, width, height and a button count, followed by the buttons.
 */
#include "data/prev_menu_file.hpp"

#include <memory>

#include "core/byte_reader.hpp"
#include "core/error.hpp"
#include "core/field_text.hpp"

namespace mivo {

namespace {

// The version follows these bytes directly as three ASCII digits, with no separator.
constexpr std::string_view kMagic = "MivoPrevMenu";
// The smallest button: two int32, seven strings of no bytes (count only), a
// byte and three more fields of four bytes.
constexpr size_t kMinButtonBytes = 4 + 4 + 4 + 1 + 4 * 4 + 4 * 3 + 4 + 4 + 4;

// The fields of a button in file order with their version gates.
template <class V>
void VisitButton(V& v, TContSelButton& b, int version) {
    v.Ints("x", {&b.X});
    v.Ints("y", {&b.Y});
    v.Str("normal", b.Normal);
    v.Bytes("capturemask", {&b.CaptureMask});
    v.Str("name", b.Name);
    v.Str("hover", b.Hover);
    v.Str("leave", b.Leave);
    v.Str("click", b.Click);
    if (version > 100) v.Str("disabled", b.Disabled);
    if (version > 102) {
        v.Str("disabled.hover", b.DisabledHover);
        v.Str("disabled.leave", b.DisabledLeave);
    }
    v.Str("hover.effect", b.HoverEffect);
    v.Str("leave.effect", b.LeaveEffect);
    v.Str("click.effect", b.ClickEffect);
    if (version > 101) {
        v.Str("disabled.hover.effect", b.DisabledHoverEffect);
        v.Str("disabled.leave.effect", b.DisabledLeaveEffect);
    }
    v.Ints("effect.x", {&b.EffectX});
    v.Ints("effect.y", {&b.EffectY});
    v.Str("cursor", b.Cursor);
    if (version > 103) {
        v.Str("selected", b.Selected);
        v.Str("selected.hover", b.SelectedHover);
        v.Str("selected.leave", b.SelectedLeave);
        v.Str("selected.hover.effect", b.SelectedHoverEffect);
        v.Str("selected.leave.effect", b.SelectedLeaveEffect);
        v.Ints("group", {&b.Group});
    }
    if (version > 104) v.Str("selected.click.effect", b.SelectedClickEffect);
    if (version > 105) v.Str("deselected.click.effect", b.DeselectedClickEffect);
}

// Fills the button's fields in place; a file cut short fails inside ByteReader.
struct Reader {
    ByteReader& in;
    void Ints(const char*, std::initializer_list<int32_t*> v) {
        for (int32_t* p : v) *p = in.I32();
    }
    void Bytes(const char*, std::initializer_list<uint8_t*> v) {
        for (uint8_t* p : v) *p = in.U8();
    }
    void Str(const char* name, std::string& s) {
        // The menus' writer gives 0 for an empty string; a negative count is
        // damage (it would not come back the same).
        const int32_t n = in.I32();
        // Checked before the size_t conversion, which would otherwise turn a count of -1 into an
        // enormous length.
        if (n < 0) in.Fail(std::string("the string ") + name + " has a negative length");
        s = in.Bytes(size_t(n), "string");
    }
};

struct Writer {
    std::string& out;
    void Ints(const char*, std::initializer_list<int32_t*> v) {
        for (int32_t* p : v) PutI32(out, *p);
    }
    void Bytes(const char*, std::initializer_list<uint8_t*> v) {
        for (uint8_t* p : v) PutU8(out, *p);
    }
    void Str(const char*, std::string& s) { PutStr(out, s); }
};

}  // namespace

TContSelList ReadPrevMenu(std::string_view bytes, const std::string& name) {
    // Checked before any ByteReader read, so a short or foreign file gets the player's own message
    // rather than a cut-short error.
    if (bytes.substr(0, kMagic.size()) != kMagic)
        throw FormatError(name + ": " + kPrevMenuNotAFile);
    ByteReader in(bytes.data(), bytes.size(), name);
    in.Skip(kMagic.size());
    // Exactly three bytes, each of which must be a digit: "106" gives 106, while "1 6" is
    // rejected.
    const std::string digits = in.Bytes(3, "version");
    int version = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw FormatError(name + ": " + kPrevMenuBadVersion + " (version \"" + digits + "\")");
        version = version * 10 + (c - '0');
    }
    if (version < kPrevMenuOldestVersion || version > kPrevMenuNewestVersion)
        throw FormatError(name + ": " + kPrevMenuBadVersion + " (version " + digits +
                          "; this player reads " + std::to_string(kPrevMenuOldestVersion) + " to " +
                          std::to_string(kPrevMenuNewestVersion) + ")");
    TContSelList menu;
    menu.Version = version;
    menu.Width = in.I32();
    menu.Height = in.I32();
    // The count is signed in the file and is checked against the remaining bytes using
    // kMinButtonBytes before anything is allocated.
    const size_t count = in.Count(in.I32(), kMinButtonBytes, "button count");
    // Buttons start with default values and are filled in place, so fields gated out for this
    // version stay empty or zero.
    menu.Buttons.resize(count);
    Reader r{in};
    for (TContSelButton& b : menu.Buttons) VisitButton(r, b, version);
    return menu;
}

std::string WritePrevMenu(const TContSelList& menu) {
    if (menu.Version < kPrevMenuOldestVersion || menu.Version > kPrevMenuNewestVersion)
        throw Error("preview menus are written in versions " +
                    std::to_string(kPrevMenuOldestVersion) + " to " +
                    std::to_string(kPrevMenuNewestVersion) + ", not " +
                    std::to_string(menu.Version));
    std::string out(kMagic);
    // Version was checked to be 100..106 above, so this is always three digits, matching the three
    // the reader takes.
    out += std::to_string(menu.Version);
    PutI32(out, menu.Width);
    PutI32(out, menu.Height);
    PutI32(out, static_cast<int32_t>(menu.Buttons.size()));
    Writer w{out};
    // Taken by copy because VisitButton needs a non-const reference while menu is const; Writer
    // only reads through it.
    for (TContSelButton b : menu.Buttons) VisitButton(w, b, menu.Version);
    return out;
}

std::string PrevMenuToText(const TContSelList& menu) {
    std::string out =
        "# A preview menu; `mivotool prevmenu build` makes the file from this text. File names are "
        "taken\n"
        "# from the menu file's own folder.\n";
    out += "prevmenu " + std::to_string(menu.Version) + "\n";
    // A copy for the same reason: the field writers take pointers to non-const fields.
    TContSelList m = menu;
    TFieldTextWriter header{out, ""};
    header.Ints("size", {&m.Width, &m.Height});
    TFieldTextWriter w{out};
    for (size_t i = 0; i < m.Buttons.size(); ++i) {
        // The "button" line opens a block, which PrevMenuFromText closes at the next "button" line
        // or at the end of the text.
        out += "\n# button " + std::to_string(i) + "\nbutton\n";
        VisitButton(w, m.Buttons[i], m.Version);
    }
    return out;
}

TContSelList PrevMenuFromText(std::string_view text, const std::string& name) {
    TFieldTextReader reader(text, name);
    TContSelList menu;
    std::string key;
    std::vector<TFieldToken> t;
    // The first entry must be "prevmenu" with exactly one value; anything else stops the read
    // here.
    if (!reader.Next(key, t) || key != "prevmenu" || t.size() != 1)
        reader.Fail(reader.LineNumber(), "a preview menu source begins with \"prevmenu VERSION\"");
    menu.Version = reader.Int(t[0], reader.LineNumber());
    if (menu.Version < kPrevMenuOldestVersion || menu.Version > kPrevMenuNewestVersion)
        reader.Fail(reader.LineNumber(), "preview menus are written in versions " +
                                             std::to_string(kPrevMenuOldestVersion) + " to " +
                                             std::to_string(kPrevMenuNewestVersion));
    std::unique_ptr<TFieldBlock> block;
    // Turns the collected block into a button. VisitButton takes each gated field from the block,
    // and CheckUsed then rejects keys this version does not have, such as "group" in a version 103
    // menu. It is called at each new "button" line and once after the loop, so the last block is
    // not dropped.
    auto finish = [&] {
        if (!block) return;
        TContSelButton b;
        VisitButton(*block, b, menu.Version);
        block->CheckUsed("is not a field of a button in preview menus of version " +
                         std::to_string(menu.Version));
        menu.Buttons.push_back(std::move(b));
        block.reset();
    };
    while (reader.Next(key, t)) {
        const int line = reader.LineNumber();
        if (key == "button") {
            finish();
            if (!t.empty()) reader.Fail(line, "\"button\" takes no values");
            block = std::make_unique<TFieldBlock>(reader);
        } else if (block) {
            block->Add(key, t, line);
        } else if (key == "size" && t.size() == 2) {
            menu.Width = reader.Int(t[0], line);
            menu.Height = reader.Int(t[1], line);
        } else {
            reader.Fail(line,
                        "a preview menu has a size and buttons; no field " + key + " before them");
        }
    }
    finish();
    return menu;
}

}  // namespace mivo
