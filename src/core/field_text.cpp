/*
 * Turns record fields into readable text lines and back. TFieldTextWriter appends one line per
 * field call to the caller's string. TFieldTextReader walks a source line by line, splits each
 * line into words with SplitSourceLine and converts single tokens; every mistake is a FormatError
 * naming the source and the line. TFieldBlock gathers a block's lines by key. A record's visitor
 * then pulls each field by name and value count and marks it used, so CheckUsed can reject lines
 * nobody asked for. On reading, colours go through the integer path, because Int accepts the $
 * hexadecimal form that ColourText writes.
 */
#include "core/field_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "core/source_text.hpp"

namespace mivo {

namespace {

// Finite and infinite values use the shortest std::to_chars form, which Float reads back to the
// same double with from_chars.
std::string FloatText(double d) {
    if (std::isnan(d)) {
        // Not a number: its bits, so that the very same bytes come back.
        uint64_t bits;
        // The bits come out as 16 hex digits after "bits:", the exact 21-character shape that
        // Float demands.
        std::memcpy(&bits, &d, sizeof bits);
        char hex[32];
        std::snprintf(hex, sizeof hex, "bits:%016llX", static_cast<unsigned long long>(bits));
        return hex;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string ColourText(int32_t c) {
    // Negative values stay decimal. Others become $ with at least six hex digits: 255 gives
    // $0000FF, and 0x1000000 gives $1000000.
    if (c < 0) return std::to_string(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------

void TFieldTextWriter::Line(const char* name, const std::string& values) {
    // Each values string already begins with a space, so a line comes out like "  size 640 480".
    out += indent + name + values + "\n";
}

void TFieldTextWriter::Ints(const char* n, std::initializer_list<int32_t*> v) {
    std::string s;
    for (int32_t* p : v) s += " " + std::to_string(*p);
    Line(n, s);
}

void TFieldTextWriter::Colours(const char* n, std::initializer_list<int32_t*> v) {
    std::string s;
    for (int32_t* p : v) s += " " + ColourText(*p);
    Line(n, s);
}

void TFieldTextWriter::Bytes(const char* n, std::initializer_list<uint8_t*> v) {
    std::string s;
    for (uint8_t* p : v) s += " " + std::to_string(*p);
    Line(n, s);
}

void TFieldTextWriter::Words(const char* n, std::initializer_list<uint8_t*> v, TFieldWords words) {
    std::string s;
    for (uint8_t* p : v)
        s += " " + (*p < words.size() ? std::string(words[*p]) : std::to_string(*p));
    Line(n, s);
}

void TFieldTextWriter::Floats(const char* n, std::initializer_list<double*> v) {
    std::string s;
    for (double* p : v) s += " " + FloatText(*p);
    Line(n, s);
}

void TFieldTextWriter::Str(const char* n, std::string& v) {
    Line(n, " " + QuoteGameString(v));
}

// ---- reading ------------------------------------------------------------------------------------

void TFieldTextReader::Fail(int line, const std::string& what) const {
    throw FormatError(name_ + ":" + std::to_string(line) + ": " + what);
}

bool TFieldTextReader::Next(std::string& key, std::vector<TFieldToken>& values) {
    // Each pass consumes and counts one physical line, so line_ is the 1-based number of the line
    // just read, even when blank or comment-only lines are skipped.
    while (pos_ < text_.size()) {
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        const std::string_view l = text_.substr(pos_, end - pos_);
        // After the last line this leaves pos_ one past text_.size(), which still ends the loop.
        pos_ = end + 1;
        ++line_;
        values.clear();
        for (std::string& w : SplitSourceLine(l, name_ + ":" + std::to_string(line_)))
            values.push_back({w, !w.empty() && w.front() == '"'});
        // A blank line, or a line holding only a # comment, yields no words.
        if (values.empty()) continue;
        // A quoted first word would be a string where a field name belongs.
        if (values[0].quoted) Fail(line_, "a line begins with a field name");
        key = values[0].text;
        values.erase(values.begin());
        return true;
    }
    return false;
}

int32_t TFieldTextReader::Int(const TFieldToken& t, int line) const {
    const std::string& s = t.text;
    int64_t v = 0;
    std::from_chars_result r{};
    // A leading $ means hexadecimal as ColourText writes it. Up to 32 bits are read and
    // reinterpreted as signed, so $FFFFFFFF gives -1.
    if (!t.quoted && !s.empty() && s[0] == '$') {
        uint64_t u = 0;
        r = std::from_chars(s.data() + 1, s.data() + s.size(), u, 16);
        if (r.ec == std::errc() && u > 0xFFFFFFFFu) r.ec = std::errc::result_out_of_range;
        v = static_cast<int32_t>(static_cast<uint32_t>(u));
    } else {
        // Decimal is parsed into 64 bits so that values beyond the 32-bit range are caught rather
        // than wrapped.
        r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec == std::errc() && (v < INT32_MIN || v > INT32_MAX))
            r.ec = std::errc::result_out_of_range;
    }
    // Trailing characters, as in 12px, leave r.ptr short of the end and fail too.
    if (t.quoted || s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        Fail(line, s + " is not a 32-bit integer");
    return static_cast<int32_t>(v);
}

uint8_t TFieldTextReader::Byte(const TFieldToken& t, int line) const {
    const int32_t v = Int(t, line);
    if (v < 0 || v > 255) Fail(line, t.text + " is not a byte (0 to 255)");
    return static_cast<uint8_t>(v);
}

double TFieldTextReader::Float(const TFieldToken& t, int line) const {
    double d = 0;
    // "bits:" followed by exactly 16 hex digits restores a NaN byte for byte.
    if (!t.quoted && t.text.compare(0, 5, "bits:") == 0) {
        uint64_t bits = 0;
        auto r = std::from_chars(t.text.data() + 5, t.text.data() + t.text.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != t.text.data() + t.text.size() || t.text.size() != 21)
            Fail(line, t.text + " is not bits: and 16 hexadecimal digits");
        std::memcpy(&d, &bits, sizeof bits);
        return d;
    }
    auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), d);
    if (t.quoted || r.ec != std::errc() || r.ptr != t.text.data() + t.text.size())
        Fail(line, t.text + " is not a number");
    return d;
}

std::string TFieldTextReader::Str(const TFieldToken& t, int line) const {
    // Only a quoted token is a string, so a bare word such as hello fails here.
    if (!t.quoted) Fail(line, t.text + " is not a string in double quotes");
    return UnquoteGameString(t.text, name_ + ":" + std::to_string(line));
}

// ---- blocks -------------------------------------------------------------------------------------

void TFieldBlock::Add(const std::string& key, std::vector<TFieldToken> values, int line) {
    // Each key may appear only once per block.
    if (lines_.count(key)) reader_.Fail(line, key + " is given twice");
    lines_[key] = Entry{line, std::move(values), false};
}

const std::vector<TFieldToken>* TFieldBlock::Take(const std::string& key, int* line) {
    auto it = lines_.find(key);
    if (it == lines_.end()) return nullptr;
    // Marking the line used keeps CheckUsed from rejecting a line that the caller read by hand.
    it->second.used = true;
    if (line) *line = it->second.line;
    return &it->second.values;
}

void TFieldBlock::CheckUsed(const std::string& what) const {
    // The map iterates in key order, so the line reported is the unused key that sorts first.
    for (const auto& [key, e] : lines_)
        if (!e.used) reader_.Fail(e.line, key + " " + what);
}

TFieldBlock::Entry* TFieldBlock::Find(const char* name, size_t count) {
    auto it = lines_.find(name);
    if (it == lines_.end()) return nullptr;
    Entry& e = it->second;
    // A wrong count fails even though the line exists; for example, size with one value fails when
    // two targets were passed.
    if (e.values.size() != count)
        reader_.Fail(e.line, std::string(name) + " takes " + std::to_string(count) + " value" +
                                 (count == 1 ? "" : "s"));
    e.used = true;
    return &e;
}

void TFieldBlock::Ints(const char* name, std::initializer_list<int32_t*> v) {
    // An absent line leaves every target untouched, so the record keeps its value.
    if (Entry* e = Find(name, v.size()))
        for (size_t i = 0; i < v.size(); ++i) *v.begin()[i] = reader_.Int(e->values[i], e->line);
}

void TFieldBlock::Bytes(const char* name, std::initializer_list<uint8_t*> v) {
    if (Entry* e = Find(name, v.size()))
        for (size_t i = 0; i < v.size(); ++i) *v.begin()[i] = reader_.Byte(e->values[i], e->line);
}

void TFieldBlock::Words(const char* name, std::initializer_list<uint8_t*> v, TFieldWords words) {
    Entry* e = Find(name, v.size());
    if (!e) return;
    for (size_t i = 0; i < v.size(); ++i) {
        const TFieldToken& t = e->values[i];
        bool found = false;
        // A quoted token never matches a word. When nothing matches, the token must be a byte
        // number, so the number form the writer uses for unnamed values reads back.
        for (size_t w = 0; w < words.size() && !found; ++w)
            if (!t.quoted && t.text == words[w]) {
                *v.begin()[i] = static_cast<uint8_t>(w);
                found = true;
            }
        if (!found) *v.begin()[i] = reader_.Byte(t, e->line);
    }
}

void TFieldBlock::Floats(const char* name, std::initializer_list<double*> v) {
    if (Entry* e = Find(name, v.size()))
        for (size_t i = 0; i < v.size(); ++i) *v.begin()[i] = reader_.Float(e->values[i], e->line);
}

void TFieldBlock::Str(const char* name, std::string& s) {
    if (Entry* e = Find(name, 1)) s = reader_.Str(e->values[0], e->line);
}

}  // namespace mivo
