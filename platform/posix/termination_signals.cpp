#include "platform/posix/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/stop_flag.h"

namespace gd::posix {
namespace {

// Closing the terminal (SIGHUP) or Ctrl+\ (SIGQUIT) ends the saver as SIGTERM does: the
// window closes and the screen saver is put back.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = static_cast<int>(std::size(kSignals));

volatile std::sig_atomic_t g_request_count = 0;
int g_pipe[2] = {-1, -1};
int g_users = 0;
struct sigaction g_previous[kSignalCount];

void OnTerminationSignal(int) {
  const int saved_errno = errno;
  g_request_count = g_request_count + 1;
  RequestStop();  // long work in progress ends soon, wherever it is
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void DrainPipe() {
  char buffer[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

TerminationSignals::TerminationSignals() : seen_count_(g_request_count) {
  if (g_users++ > 0) return;
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
  if (--g_users > 0) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool TerminationSignals::Requested() {
  DrainPipe();
  return g_request_count != seen_count_;
}

int TerminationSignals::WakeFd() const {
  return g_pipe[0];
}

}  // namespace gd::posix
