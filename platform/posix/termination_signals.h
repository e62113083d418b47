// SIGTERM, SIGINT, SIGHUP and SIGQUIT as messages: the handler only counts the request and writes a
// byte to a pipe, so a select() on the pipe wakes up. Installed while any platform object lives;
// the handlers that were there before come back when the last one goes.
#pragma once

namespace gd::posix {

class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once a signal came after this object was made.
  bool Requested();
  // The pipe's read end, for select(); -1 if it could not be made.
  int WakeFd() const;

 private:
  int seen_count_;
};

}  // namespace gd::posix
