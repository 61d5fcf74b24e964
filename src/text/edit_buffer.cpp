/*
 * Keeps a text field's text as 16-bit character codes decoded from CP932. Every edit goes through
 * Replace, which takes the undo snapshot, cuts the insertion to kMaxChars, moves the caret behind
 * it and reports the change. Undo swaps the snapshot with the current state, so a second Undo
 * brings the change back. typing_end_ lets typing that goes on in place share one snapshot. Moving
 * the caret, selecting, SetText and any edit that is not typing all clear it.
 */
#include "text/edit_buffer.hpp"

#include <algorithm>

#include "core/sjis.hpp"

namespace mivo {

namespace {

// The kinds of characters a word is made of.
enum class CharKind {
    Space,
    Break,
    Word,
    Punctuation,
    Hiragana,
    Katakana,
    HalfKana,
    Kanji,
    Symbol
};

CharKind KindOf(uint16_t c) {
    // CR counts as a break as well, since a single-line buffer keeps it as it was given.
    if (c == TEditBuffer::kLineBreak || c == 0x0D) return CharKind::Break;
    if (c == 0x20 || c == 0x09 || c == 0x8140) return CharKind::Space;
    // ASCII letters, digits and underscore form words; any other ASCII character is punctuation.
    if (c < 0x80) {
        const bool word =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        return word ? CharKind::Word : CharKind::Punctuation;
    }
    if (c >= 0xA1 && c <= 0xDF) return CharKind::HalfKana;
    if (c >= 0x829F && c <= 0x82F1) return CharKind::Hiragana;
    if ((c >= 0x8340 && c <= 0x8396) || c == 0x815B)
        return CharKind::Katakana;                            // with the long vowel mark
    if ((c >= 0x824F && c <= 0x829A)) return CharKind::Word;  // full-width letters, digits
    // Every code from 0x889F up counts as kanji.
    if (c >= 0x889F) return CharKind::Kanji;
    return CharKind::Symbol;
}

}  // namespace

std::vector<uint16_t> TEditBuffer::Decode(std::string_view sjis) {
    std::vector<uint16_t> out;
    out.reserve(sjis.size());
    // The step follows the character's byte length, so a double-byte character becomes one code.
    for (size_t i = 0; i < sjis.size(); i += sjis::CharLen(sjis, i))
        out.push_back(sjis::CodeAt(sjis, i));
    return out;
}

std::string TEditBuffer::Text() const {
    std::string s;
    s.reserve(chars_.size() * 2);
    for (uint16_t c : chars_) {
        // Only a multi-line buffer writes kLineBreak back as CR LF; a single-line one writes each
        // code as stored.
        if (multi_line_ && c == kLineBreak)
            s += "\r\n";
        else
            sjis::AppendCode(s, c);
    }
    return s;
}

TEditChange TEditBuffer::SetText(std::string_view sjis) {
    std::vector<uint16_t> chars = Decode(sjis);
    if (multi_line_) {
        // CR LF, CR and LF each end a line.
        std::vector<uint16_t> joined;
        joined.reserve(chars.size());
        // For example, "a\r\nb\rc\n" becomes a, break, b, break, c, break; a lone LF already is
        // kLineBreak.
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] == 0x0D) {
                joined.push_back(kLineBreak);
                if (i + 1 < chars.size() && chars[i + 1] == 0x0A) ++i;
            } else {
                joined.push_back(chars[i]);
            }
        }
        chars.swap(joined);
    }
    // Cut after the joining, so each CR LF counts as one character against the limit.
    if (chars.size() > kMaxChars) chars.resize(kMaxChars);
    // Reported as the whole old text replaced by the whole new one.
    const TEditChange change{0, chars_.size(), chars.size()};
    chars_.swap(chars);
    caret_ = anchor_ = 0;
    undo_.reset();
    typing_end_.reset();
    return change;
}

std::string TEditBuffer::SelectedText() const {
    // A buffer of the same kind is used so that Text converts the line breaks the same way.
    TEditBuffer part(multi_line_);
    part.chars_.assign(chars_.begin() + std::ptrdiff_t(SelStart()),
                       chars_.begin() + std::ptrdiff_t(SelEnd()));
    return part.Text();
}

void TEditBuffer::MoveCaret(size_t pos, bool extend) {
    caret_ = std::min(pos, chars_.size());
    if (!extend) anchor_ = caret_;
    typing_end_.reset();
}

void TEditBuffer::Select(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, chars_.size());
    caret_ = std::min(caret, chars_.size());
    typing_end_.reset();
}

size_t TEditBuffer::WordRight(size_t pos) const {
    const size_t n = chars_.size();
    if (pos >= n) return n;
    const CharKind k = KindOf(chars_[pos]);
    // A break is a word by itself, stepped over alone; starting on spaces skips only the spaces.
    if (k == CharKind::Break) return pos + 1;
    if (k != CharKind::Space)
        while (pos < n && KindOf(chars_[pos]) == k) ++pos;
    while (pos < n && KindOf(chars_[pos]) == CharKind::Space) ++pos;
    return pos;
}

size_t TEditBuffer::WordLeft(size_t pos) const {
    pos = std::min(pos, chars_.size());
    if (pos == 0) return 0;
    if (KindOf(chars_[pos - 1]) == CharKind::Break) return pos - 1;
    while (pos > 0 && KindOf(chars_[pos - 1]) == CharKind::Space) --pos;
    // Spaces that reach the start or a line break stop there, without taking the previous line's
    // word.
    if (pos == 0 || KindOf(chars_[pos - 1]) == CharKind::Break) return pos;
    const CharKind k = KindOf(chars_[pos - 1]);
    while (pos > 0 && KindOf(chars_[pos - 1]) == k) --pos;
    return pos;
}

void TEditBuffer::Remember() {
    undo_ = Snapshot{chars_, caret_, anchor_};
}

std::optional<TEditChange> TEditBuffer::Replace(size_t from, size_t to,
                                                const std::vector<uint16_t>& with, bool typing) {
    const size_t removed = to - from;
    // Room is what is left after the removal, and the insertion is cut to it. At kMaxChars
    // characters, replacing 2 with 5 inserts only 2.
    const size_t room = kMaxChars - (chars_.size() - removed);
    const size_t inserted = std::min(with.size(), room);
    // A change of nothing leaves the text, the caret and the undo snapshot as they were.
    if (removed == 0 && inserted == 0) return std::nullopt;
    // Typing on from where the last typing ended is the same step of undo.
    if (!(typing && removed == 0 && typing_end_ == from && undo_)) Remember();
    chars_.erase(chars_.begin() + std::ptrdiff_t(from),
                 chars_.begin() + std::ptrdiff_t(from + removed));
    chars_.insert(chars_.begin() + std::ptrdiff_t(from), with.begin(),
                  with.begin() + std::ptrdiff_t(inserted));
    // The selection collapses to just after what was inserted.
    caret_ = anchor_ = from + inserted;
    if (typing)
        typing_end_ = caret_;
    else
        typing_end_.reset();
    return TEditChange{from, removed, inserted};
}

std::optional<TEditChange> TEditBuffer::Type(std::string_view sjis) {
    std::vector<uint16_t> chars;
    for (uint16_t c : Decode(sjis))
        if (c >= 0x20 && c != 0x7F) chars.push_back(c);
    if (chars.empty()) return std::nullopt;
    return Replace(SelStart(), SelEnd(), chars, true);
}

std::optional<TEditChange> TEditBuffer::Paste(std::string_view sjis) {
    std::vector<uint16_t> chars;
    const std::vector<uint16_t> all = Decode(sjis);
    for (size_t i = 0; i < all.size(); ++i) {
        const uint16_t c = all[i];
        if (c == 0x0D || c == 0x0A) {
            // A single-line buffer stops at the first line break. In a multi-line one, CR LF, CR
            // and LF each give one break.
            if (!multi_line_) break;
            chars.push_back(kLineBreak);
            if (c == 0x0D && i + 1 < all.size() && all[i + 1] == 0x0A) ++i;
        } else if (c >= 0x20 && c != 0x7F) {
            chars.push_back(c);
        }
    }
    // An empty paste over a selection still deletes the selection.
    if (chars.empty() && !HasSelection()) return std::nullopt;
    return Replace(SelStart(), SelEnd(), chars, false);
}

std::optional<TEditChange> TEditBuffer::InsertLineBreak() {
    if (!multi_line_) return std::nullopt;
    return Replace(SelStart(), SelEnd(), {kLineBreak}, false);
}

std::optional<TEditChange> TEditBuffer::DeleteSelection() {
    if (!HasSelection()) return std::nullopt;
    return Replace(SelStart(), SelEnd(), {}, false);
}

std::optional<TEditChange> TEditBuffer::DeleteBack() {
    if (HasSelection()) return DeleteSelection();
    if (caret_ == 0) return std::nullopt;
    return Replace(caret_ - 1, caret_, {}, false);
}

std::optional<TEditChange> TEditBuffer::DeleteForward() {
    if (HasSelection()) return DeleteSelection();
    if (caret_ >= chars_.size()) return std::nullopt;
    return Replace(caret_, caret_ + 1, {}, false);
}

std::optional<TEditChange> TEditBuffer::Undo() {
    if (!undo_) return std::nullopt;
    // The present state becomes the new snapshot, so the next Undo redoes.
    Snapshot before{chars_, caret_, anchor_};
    // The change as a whole-text replacement, trimmed to what differs.
    const std::vector<uint16_t>& a = chars_;
    const std::vector<uint16_t>& b = undo_->chars;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    // The tail is bounded by what is left after the head, so the two never overlap. From "abXcd"
    // back to "abcd": head 2, tail 2, change {2, 1, 0}.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const TEditChange change{head, a.size() - head - tail, b.size() - head - tail};
    // Moved only after the change is worked out, because a and b refer to these vectors.
    chars_ = std::move(undo_->chars);
    caret_ = undo_->caret;
    anchor_ = undo_->anchor;
    undo_ = std::move(before);
    typing_end_.reset();
    return change;
}

}  // namespace mivo
