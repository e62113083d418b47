// An error box one Linux backend lends another that has none of its own. The chooser of the
// backend hands it over, so the backend that borrows it includes nothing of the lender.
#pragma once

#include <string>

namespace gd::posix {

// Shows `message` until it is dismissed, its time runs out or `wake_fd` (termination signals)
// is readable; does nothing when it cannot be shown.
using ErrorBox = void (*)(const std::string& message, int wake_fd);

}  // namespace gd::posix
