/*
 * Reads a text script of frame-numbered window events into a map from frame number to the events
 * of that frame, which a player reads one frame at a time through At. Parse goes line by line and
 * first tries the text and compose forms, whose text keeps its blanks and '#'. Every other line
 * has its '#' comment cut off and is split into words. Some words expand into several events:
 * click becomes a move and a down on its frame and an up on the next frame, and key becomes a down
 * and then an up one frame later. Load reads the whole file and passes it to Parse, with the path
 * as the source named in errors.
 */
#include "shell/input_script.hpp"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "core/error.hpp"
#include "data/streams.hpp"

namespace mivo {

namespace {

// Base 0 takes decimal, 0x hex and leading-0 octal, so "0x0D" gives 13. An empty string or any
// trailing character, as in "12a", raises a FormatError naming the line.
long long Number(const std::string& s, const std::string& where) {
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (s.empty() || *end) throw FormatError(where + ": expected a number, not '" + s + "'");
    return v;
}

int Button(const std::string& s, const std::string& where) {
    if (s == "left") return 1;
    if (s == "right") return 2;
    if (s == "middle") return 3;
    throw FormatError(where + ": button is left, right or middle");
}

// "FRAME text TEXT" and "FRAME compose TEXT": the text is what follows the
// event's name and one blank, to the end of the line; nothing for any other
// line.
std::optional<std::pair<long long, WindowEvent>> TypedText(const std::string& line,
                                                           const std::string& where) {
    size_t p = line.find_first_not_of(" \t");
    // A blank or comment line gives nothing here, and Parse's general path then skips it.
    if (p == std::string::npos || line[p] == '#') return std::nullopt;
    const size_t frame_end = line.find_first_of(" \t", p);
    // A line holding only a frame word is left to Parse, which reports that the event is missing.
    if (frame_end == std::string::npos) return std::nullopt;
    const size_t ev = line.find_first_not_of(" \t", frame_end);
    if (ev == std::string::npos) return std::nullopt;
    size_t ev_end = line.find_first_of(" \t", ev);
    if (ev_end == std::string::npos) ev_end = line.size();
    const std::string name = line.substr(ev, ev_end - ev);
    if (name != "text" && name != "compose") return std::nullopt;
    // The frame is read only after the name matched, so other lines get their frame checked by
    // Parse's own path.
    const long long frame = Number(line.substr(p, frame_end - p), where);
    if (frame < 1) throw FormatError(where + ": frames count from 1");
    WindowEvent e;
    e.kind = name == "text" ? WindowEvent::TextInput : WindowEvent::TextEditing;
    // Only the one character after the name is dropped, so "60 text  a" keeps " a". A compose line
    // may be left empty, but an empty text line raises.
    e.text = ev_end < line.size() ? line.substr(ev_end + 1) : std::string();
    if (e.kind == WindowEvent::TextInput && e.text.empty())
        throw FormatError(where + ": text takes the characters typed");
    return std::make_pair(frame, std::move(e));
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, const std::string& source) {
    InputScript script;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Each error starts with this prefix, for example "run.txt:7".
        std::string where = source + ":" + std::to_string(number);
        // The trailing CR is stripped so that files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Typed text runs to the end of the line, '#' and blanks included.
        if (std::optional<std::pair<long long, WindowEvent>> typed = TypedText(line, where)) {
            // Events are appended, so the events of one frame keep file order.
            script.events_[typed->first].push_back(std::move(typed->second));
            continue;
        }
        // The comment is cut only here, after the typed-text check, because typed text may contain
        // '#'.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        if (w.size() < 2) throw FormatError(where + ": FRAME EVENT [ARGUMENTS]");
        long long frame = Number(w[0], where);
        if (frame < 1) throw FormatError(where + ": frames count from 1");
        const std::string& ev = w[1];
        // need(n) requires exactly n arguments after the frame and the event word, so w.size()
        // must be n + 2. It is checked before any w[2] or w[3] is read.
        auto need = [&](size_t n) {
            if (w.size() != n + 2) throw FormatError(where + ": " + ev + " takes " + std::to_string(n) + " argument(s)");
        };
        auto add = [&](long long f, WindowEvent e) { script.events_[f].push_back(e); };
        auto move = [&](long long f, int32_t x, int32_t y) {
            WindowEvent e{WindowEvent::MouseMove};
            e.x = x;
            e.y = y;
            add(f, e);
        };
        WindowEvent e;
        if (ev == "move") {
            need(2);
            move(frame, static_cast<int32_t>(Number(w[2], where)), static_cast<int32_t>(Number(w[3], where)));
        } else if (ev == "down" || ev == "up") {
            need(1);
            e.kind = ev == "down" ? WindowEvent::MouseDown : WindowEvent::MouseUp;
            e.button = Button(w[2], where);
            e.x = e.y = -1;  // at the pointer
            add(frame, e);
        } else if (ev == "click") {
            // For example, "20 click 120 340" adds a move and a left down at (120, 340) on frame
            // 20 and a left up on frame 21. The button is 1 unless a fifth word names another.
            if (w.size() != 4 && w.size() != 5) throw FormatError(where + ": click X Y [BUTTON]");
            int32_t x = static_cast<int32_t>(Number(w[2], where)), y = static_cast<int32_t>(Number(w[3], where));
            int button = w.size() == 5 ? Button(w[4], where) : 1;
            move(frame, x, y);
            e.kind = WindowEvent::MouseDown;
            e.button = button;
            e.x = x;
            e.y = y;
            add(frame, e);
            e.kind = WindowEvent::MouseUp;
            // The up goes onto frame + 1 in parse order. It lands after events for that frame from
            // earlier lines and before those from later lines.
            add(frame + 1, e);
        } else if (ev == "wheel") {
            need(1);
            e.kind = WindowEvent::Wheel;
            e.wheel = static_cast<int>(Number(w[2], where));
            add(frame, e);
        } else if (ev == "key" || ev == "keydown" || ev == "keyup") {
            need(1);
            e.key = static_cast<int>(Number(w[2], where));
            // Codes outside 1 to 255 raise before any event is added. For key, the up follows on
            // the next frame.
            if (e.key <= 0 || e.key > 255) throw FormatError(where + ": key codes are 1 to 255");
            e.kind = ev == "keyup" ? WindowEvent::KeyUp : WindowEvent::KeyDown;
            add(frame, e);
            if (ev == "key") {
                e.kind = WindowEvent::KeyUp;
                add(frame + 1, e);
            }
        } else if (ev == "close") {
            need(0);
            add(frame, WindowEvent{WindowEvent::Close});
        } else {
            throw FormatError(where + ": unknown event " + ev);
        }
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    TMemoryStream m;
    m.LoadFromFile(path);
    return Parse(m.Bytes(), path);
}

// A frame with no events gets a reference to one static empty vector, so callers can iterate over
// any frame number.
const std::vector<WindowEvent>& InputScript::At(long long frame) const {
    static const std::vector<WindowEvent> none;
    auto it = events_.find(frame);
    return it == events_.end() ? none : it->second;
}

}  // namespace mivo
