#pragma once
// The project's one failure type. Messages are UTF-8 (the Japanese texts are
// UTF-8 literals in the sources); game strings inside them are converted
// where the message is made.
#include <stdexcept>
#include <string>

namespace mivo {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A failure whose message the user has already been shown: whoever catches
// it stops without showing it a second time.
class ShownError : public Error {
public:
    using Error::Error;
};

// Malformed input: the message names the file (or record) and what is wrong.
class FormatError : public Error {
public:
    using Error::Error;
};

// Well-formed input that this player cannot use yet (a component kind it
// cannot build, a picture of 12-bit samples): not damage.
class UnsupportedError : public FormatError {
  public:
    using FormatError::FormatError;
};

}  // namespace mivo
