/*
 * Message boxes for a player without a window. The locale picks Japanese or English button labels,
 * and StderrDialogs prints the message to stderr and returns the given headless answer without
 * asking anyone.
 */
#include "core/dialogs.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/message_text.hpp"

namespace mivo {

// The first non-empty variable in the order LC_ALL, LC_MESSAGES, LANG decides. Its value counts as
// Japanese only when it starts with "ja", as in "ja_JP.UTF-8", and a later variable is never
// consulted.
bool JapaneseLocale() {
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* s = std::getenv(v); s && *s) return std::string(s).rfind("ja", 0) == 0;
    return false;
}

std::vector<std::pair<std::string, MsgResult>> ButtonLabels(MsgButtons buttons) {
    const bool ja = JapaneseLocale();
    switch (buttons) {
        case MsgButtons::OkCancel:
            return {{"OK", MsgResult::Ok}, {ja ? "キャンセル" : "Cancel", MsgResult::Cancel}};
        case MsgButtons::YesNo:
            return {{ja ? "はい" : "Yes", MsgResult::Yes}, {ja ? "いいえ" : "No", MsgResult::No}};
        case MsgButtons::Ok:
            break;
    }
    // Ok, and any value not listed above, gives a single OK button.
    return {{"OK", MsgResult::Ok}};
}

MsgResult StderrDialogs::Show(const std::string& text, const std::string& caption,
                              MsgButtons buttons, MsgIcon, MsgResult headless_answer) {
    // The game's words as it has them; the player's own in English too.
    std::string line =
        "mivoplayer: message box \"" + EnglishCaption(caption) + "\": " + EnglishMessage(text);
    // The answer is printed only when there was a choice to make. Any answer other than Yes, No or
    // Ok prints as "cancel".
    if (buttons != MsgButtons::Ok) {
        const char* answer = headless_answer == MsgResult::Yes  ? "yes"
                             : headless_answer == MsgResult::No ? "no"
                             : headless_answer == MsgResult::Ok ? "OK"
                                                                : "cancel";
        line += std::string(" (answered ") + answer + ")";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return headless_answer;
}

}  // namespace mivo
