#pragma once
// The text of a text field (the edit and the memo components) as its
// characters, 16-bit codes of the game's text, with the caret, the selection
// and one step of undo. A multi-line buffer keeps each line break as one
// character (kLineBreak) and gives the text back with CR LF; a single-line
// buffer keeps every byte of what it was given.
//
// Every change is reported as a TEditChange, so that a layout of the text
// can follow it without measuring the whole text again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo {

// Characters [from, from + removed) were replaced by [from, from + inserted).
struct TEditChange {
    size_t from = 0, removed = 0, inserted = 0;
};

class TEditBuffer {
  public:
    static constexpr uint16_t kLineBreak = 0x0A;
    // Text longer than this is cut: a runaway script or a damaged save must
    // not make a field of any size.
    static constexpr size_t kMaxChars = size_t(1) << 20;

    explicit TEditBuffer(bool multi_line) : multi_line_(multi_line) {}

    bool MultiLine() const { return multi_line_; }
    const std::vector<uint16_t>& Chars() const { return chars_; }
    size_t Size() const { return chars_.size(); }
    // The text as CP932 bytes (line breaks as CR LF).
    std::string Text() const;
    // Replaces the whole text (CR LF, CR and LF become line breaks in a
    // multi-line buffer); the caret goes to the start, undo is forgotten.
    TEditChange SetText(std::string_view sjis);

    // ---- caret and selection (character indexes, 0 .. Size())
    size_t Caret() const { return caret_; }
    size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    size_t SelStart() const { return std::min(caret_, anchor_); }
    size_t SelEnd() const { return std::max(caret_, anchor_); }
    std::string SelectedText() const;
    // Moves the caret; with `extend` the anchor stays, else it follows.
    void MoveCaret(size_t pos, bool extend);
    void Select(size_t anchor, size_t caret);
    void SelectAll() { Select(0, Size()); }

    // ---- word jumps: the start of the next word (skipping the spaces after
    // this one) and the start of this or the previous word. A word is a run
    // of characters of one kind (letters and digits, kana, kanji, ...).
    size_t WordRight(size_t pos) const;
    size_t WordLeft(size_t pos) const;

    // ---- changes (none when nothing changes)
    // What was typed: replaces the selection. Characters of a kind the
    // buffer does not hold (control codes, and line breaks in a single-line
    // buffer) are left out. Typing that goes on where the last typing
    // ended is one step of undo.
    std::optional<TEditChange> Type(std::string_view sjis);
    // A paste: as typing, but a step of its own, and a single-line buffer
    // takes only the first line of what is pasted.
    std::optional<TEditChange> Paste(std::string_view sjis);
    std::optional<TEditChange> InsertLineBreak();
    // Backspace and Delete: the selection, else the character before or
    // after the caret.
    std::optional<TEditChange> DeleteBack();
    std::optional<TEditChange> DeleteForward();
    std::optional<TEditChange> DeleteSelection();
    // Back to the text before the last change; done again, the change
    // comes back.
    std::optional<TEditChange> Undo();

    // The characters of CP932 bytes (a lead byte at the very end stands
    // alone).
    static std::vector<uint16_t> Decode(std::string_view sjis);

  private:
    struct Snapshot {
        std::vector<uint16_t> chars;
        size_t caret = 0, anchor = 0;
    };
    // Characters [from, to) become `with`; the caret goes after them.
    std::optional<TEditChange> Replace(size_t from, size_t to, const std::vector<uint16_t>& with,
                                       bool typing);
    void Remember();

    bool multi_line_;
    std::vector<uint16_t> chars_;
    size_t caret_ = 0, anchor_ = 0;
    std::optional<Snapshot> undo_;
    // Where the last typing ended, while more typing there joins its step.
    std::optional<size_t> typing_end_;
};

}  // namespace mivo
