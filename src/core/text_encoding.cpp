/*
 * Converts between CP932 and UTF-8 through iconv, reusing one pair of converters per thread in
 * every function here. SjisToUtf8, Utf8ToSjis and IsValidSjis send the whole string through in one
 * call, and skip iconv entirely for plain ASCII. Utf8ToSjisTyped and Utf8ToSjisExact instead judge
 * characters by a round trip (to CP932 and back to UTF-8), so a character that converts but comes
 * back as a different one counts as unconvertible. Typed drops such characters; Exact names the
 * first one in a FormatError.
 */
#include "core/text_encoding.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "core/error.hpp"

namespace mivo {

namespace {

// Owns one iconv descriptor, closed in the destructor; copying is deleted so it is never closed
// twice.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts; an unconvertible or incomplete sequence costs one input byte
    // and yields '?'. Returns false when anything was replaced.
    bool Run(std::string_view in, std::string& out) {
        out.clear();
        bool clean = true;
        // Resets the conversion state, so a Run never starts from what a failed earlier Run left
        // behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buf[1024];
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            // iconv advances src, left, dst and room itself, and whatever it produced before
            // stopping is appended before the error is examined.
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r == static_cast<size_t>(-1)) {
                // E2BIG only means buf is full: the loop drains it and carries on from where iconv
                // stopped.
                if (errno == E2BIG) continue;
                clean = false;
                out.push_back('?');
                // Any other error (an invalid sequence, or an incomplete one at the end of the
                // input) costs one input byte, and the state is reset before going on.
                ++src;
                --left;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        // A call with null input lets a stateful encoding write its closing sequence into buf.
        char* dst = buf;
        size_t room = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        return clean;
    }

private:
    iconv_t cd_;
};

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// thread_local because an iconv descriptor keeps state between calls: each thread opens its own on
// first use, and it is closed when the thread ends.
Converter& ToUtf8() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& ToSjis() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
    // ASCII is the same bytes in both encodings, so it is returned as it is.
    if (IsAscii(sjis)) return std::string(sjis);
    std::string out;
    ToUtf8().Run(sjis, out);
    return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    ToSjis().Run(utf8, out);
    return out;
}

namespace {

// The length of the UTF-8 character at i (1 for a byte that starts none).
size_t Utf8Length(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4. A
    // continuation byte, any other byte, or a sequence cut off by the end of s counts as 1.
    // Continuation bytes are not checked here; an invalid sequence simply fails to convert later.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return i + n <= s.size() ? n : 1;
}

// Decodes one already-split character using the same lengths. For example, E3 81 82 gives 0x03,
// then 0x03<<6|0x01, then <<6|0x02, which is 0x3042.
uint32_t CodePoint(std::string_view ch) {
    const unsigned char c = static_cast<unsigned char>(ch[0]);
    uint32_t v = ch.size() == 1   ? c
                 : ch.size() == 2 ? c & 0x1F
                 : ch.size() == 3 ? c & 0x0F
                                  : c & 0x07;
    for (size_t k = 1; k < ch.size(); ++k) v = v << 6 | (static_cast<unsigned char>(ch[k]) & 0x3F);
    return v;
}

}  // namespace

std::string Utf8ToSjisTyped(std::string_view utf8, size_t* refused) {
    size_t left_out = 0;
    std::string out, sjis, back;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8Length(utf8, i);
        const std::string_view ch = utf8.substr(i, n);
        i += n;
        if (n == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            out += ch[0];
            continue;
        }
        // A character is kept only when CP932 gives it back as exactly the same UTF-8; one that
        // fails or returns as another character is counted and dropped.
        if (ToSjis().Run(ch, sjis) && ToUtf8().Run(sjis, back) && back == ch)
            out += sjis;
        else
            ++left_out;
    }
    if (refused) *refused = left_out;
    return out;
}

std::string Utf8ToSjisExact(std::string_view utf8, const std::string& where) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out, back;
    // The whole string is tried first; the slower per-character search runs only when that fails
    // or the round trip differs, and its only job is to name the culprit.
    if (ToSjis().Run(utf8, out) && ToUtf8().Run(out, back) && back == utf8) return out;
    // Find the first character that does not convert, or comes back as
    // another, to name it.
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8Length(utf8, i);
        const std::string_view ch = utf8.substr(i, n);
        std::string one, again;
        if (!ToSjis().Run(ch, one) || !ToUtf8().Run(one, again) || again != ch) {
            char code[16];
            // A lone byte of 0x80 or above is no UTF-8 character at all, so the message points at
            // the file's encoding instead of a code point.
            if (n == 1 && static_cast<unsigned char>(ch[0]) >= 0x80) {
                std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(ch[0]));
                throw FormatError(where + ": the byte " + code + " is not UTF-8; save the file as UTF-8");
            }
            const std::string quoted = "\"" + std::string(utf8) + "\"";
            std::snprintf(code, sizeof code, "U+%04X", CodePoint(ch));
            throw FormatError(where + ": " + quoted + " has a character that CP932 cannot spell: " + std::string(ch) +
                              " (" + code + "), which the game cannot show; write it another way");
        }
        i += n;
    }
    return out;
}

// True when converting CP932 to UTF-8 replaced nothing.
bool IsValidSjis(std::string_view sjis) {
    if (IsAscii(sjis)) return true;
    std::string out;
    return ToUtf8().Run(sjis, out);
}

}  // namespace mivo
