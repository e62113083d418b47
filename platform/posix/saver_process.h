// The saver the idle watcher starts: a child process, waited for until it ends or until a
// termination signal asks the watcher to stop; then the child gets SIGTERM (and puts the
// screen-saver flag back itself), and SIGKILL only if it has not ended 5 seconds later.
#pragma once

#include <string>
#include <vector>

#include "platform/idle.h"

namespace gd::posix {

// Runs `path` with `args` (args[0] is the name it sees) in this process's environment.
// `wake_fd` becomes readable when a termination signal comes (-1: none).
SaverRun RunChildProcess(const std::string& path, const std::vector<std::string>& args,
                         int wake_fd);

}  // namespace gd::posix
