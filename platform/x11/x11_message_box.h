// The error message box of Linux: a small window of our own with the text and an OK
// button, modal in that it runs its own event loop until a key, a click, the window
// manager's close, a termination signal or the time limit ends it. Events of other
// windows wait in the queue meanwhile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/x11_types.h"

namespace gd::x11 {

struct MessageBoxOptions {
  std::string title = "Glimmerdrift";
  double timeout_seconds = 30;
  int wake_fd = -1;  // a pipe that ends the box when readable (termination signals)
};

void ShowMessageBox(Display* display, const std::string& message, const MessageBoxOptions& options);

// Splits `text` into lines of at most `max_chars` characters, at spaces where it can and
// at every '\n'.
std::vector<std::string> WrapText(std::string_view text, std::size_t max_chars);

}  // namespace gd::x11
