#pragma once
// Web and mail addresses handed to the desktop, which opens them in the
// user's browser or mail program.
#include <string>

namespace mivo {

// Asks the desktop to open the address; false (with `why` set) when it
// could not.
bool OpenOnDesktop(const std::string& url, std::string& why);

}  // namespace mivo
