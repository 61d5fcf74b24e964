#pragma once
// Message boxes, as the game and the player ask them. The window draws them;
// a headless player prints them and takes the given answer.
#include <string>
#include <utility>
#include <vector>

namespace mivo {

enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgIcon { None, Information, Warning, Question, Error };
enum class MsgResult { Ok, Cancel, Yes, No };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Text and caption are UTF-8. headless_answer is what an unattended run
    // answers (chosen so that no question is asked forever).
    virtual MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                           MsgResult headless_answer) = 0;
};

// The player speaks the user's language: Japanese when LC_ALL, LC_MESSAGES
// or LANG (the first set) starts with "ja", English otherwise.
bool JapaneseLocale();

// The labels of a box's buttons in that language, in the order of their
// answers (OK; OK, Cancel; Yes, No).
std::vector<std::pair<std::string, MsgResult>> ButtonLabels(MsgButtons buttons);

// Prints the box on stderr (its caption and text in English where they are
// the player's own, see message_text.hpp) and answers as told.
class StderrDialogs : public IDialogs {
public:
    MsgResult Show(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                   MsgResult headless_answer) override;
};

}  // namespace mivo
