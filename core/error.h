#pragma once
#include <exception>
#include <string>

#include "core/text.h"

namespace ostrivel {

// A failure with a message text. Every failure the core raises is one of these.
class Error : public std::exception {
 public:
  explicit Error(Text message) : message_(std::move(message)), utf8_(Utf8(message_)) {}
  // A failure of one file whose message names neither the file nor the cause:
  // the window shows the message alone, the command line adds both.
  Error(Text message, Text path, Text reason) : Error(std::move(message)) {
    path_ = std::move(path);
    reason_ = std::move(reason);
  }
  const Text& Message() const noexcept { return message_; }
  // The file the failure is about, and the system's text for its cause; either
  // may be empty.
  const Text& Path() const noexcept { return path_; }
  const Text& Reason() const noexcept { return reason_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  Text message_;
  std::string utf8_;
  Text path_;
  Text reason_;
};

}  // namespace ostrivel
