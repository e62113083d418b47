// The system calls the file registry replaces its files with, so tests can make a save
// fail halfway (a short write, a failing rename) and see that nothing stored is lost.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace gd::file_registry {

struct FileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The calls in use; tests swap entries and put the defaults back.
FileCalls& Calls();
FileCalls DefaultCalls();

}  // namespace gd::file_registry
