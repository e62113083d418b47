/*
 * Subscribes to lock signals on both buses and remembers the first one that reports a lock. The
 * constructor opens the buses and sends the match requests without waiting for replies; after that
 * the owner waits on the descriptors and calls Poll, which lets sd-bus dispatch what has arrived.
 * The static handlers run inside that dispatch, on the caller's thread, and leave their finding in
 * locked_by_, which Poll then returns.
 */
#include "platform/posix/session_lock.h"

#include <cstring>

namespace gd::posix {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

// Handles everything the bus has for us; false when the connection broke.
bool Drain(sd_bus* bus) {
  // Each sd_bus_process call does one step and returns above 0 while there may be more. Looping
  // until 0 matters: messages already read into sd-bus's queue would not make the descriptor
  // readable again.
  int r = 0;
  while ((r = sd_bus_process(bus, nullptr)) > 0) {
  }
  return r >= 0;
}

}  // namespace

SessionLockWatch::SessionLockWatch() {
  std::string error;
  session_ = OpenSessionBus(error);
  const std::optional<std::string> session_path = GraphicalSessionPath();
  if (session_path) system_ = OpenSystemBus(error);
  Subscribe(session_path.value_or(""));
}

// The handlers get `this` as their data, so the object must stay at one address while the slots
// live; the class cannot be copied for that reason.
void SessionLockWatch::Subscribe(const std::string& session_path) {
  sd_bus_slot* slot = nullptr;
  // Takes over the slot of a subscription that worked. One that failed leaves its entry empty, and
  // the others go on without it. Slots 0 and 1 belong to the session bus, 2 and 3 to the system
  // bus.
  const auto keep = [&](int r, std::size_t index) {
    if (r >= 0) slots_[index].reset(slot);
    slot = nullptr;
  };
  if (session_ != nullptr) {
    keep(sd_bus_match_signal_async(session_.get(), &slot, nullptr, nullptr, "org.gnome.ScreenSaver",
                                   "ActiveChanged", OnActiveChanged, nullptr, this),
         0);
    keep(sd_bus_match_signal_async(session_.get(), &slot, nullptr, nullptr,
                                   "org.freedesktop.ScreenSaver", "ActiveChanged", OnActiveChanged,
                                   nullptr, this),
         1);
    // The subscriptions leave now, not at the first wait.
    if (sd_bus_flush(session_.get()) < 0) session_.reset();
  }
  if (system_ != nullptr) {
    const char* path = session_path.c_str();
    // Matched on the path of the user's own session, so the locking of another user's session is
    // not taken for this one.
    keep(sd_bus_match_signal_async(system_.get(), &slot, kLogind, path, kLogindSession, "Lock",
                                   OnLock, nullptr, this),
         2);
    keep(sd_bus_match_signal_async(system_.get(), &slot, kLogind, path,
                                   "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                   OnProperties, nullptr, this),
         3);
    if (sd_bus_flush(system_.get()) < 0) system_.reset();
  }
  if (session_ == nullptr) slots_[0].reset(), slots_[1].reset();
  if (system_ == nullptr) slots_[2].reset(), slots_[3].reset();
}

std::array<int, 2> SessionLockWatch::Fds() const {
  return {session_ != nullptr ? sd_bus_get_fd(session_.get()) : -1,
          system_ != nullptr ? sd_bus_get_fd(system_.get()) : -1};
}

std::optional<std::string> SessionLockWatch::Poll() {
  // A bus that broke is left out: its descriptor would wake every wait.
  if (session_ != nullptr && !Drain(session_.get())) {
    slots_[0].reset(), slots_[1].reset();
    session_.reset();
  }
  if (system_ != nullptr && !Drain(system_.get())) {
    slots_[2].reset(), slots_[3].reset();
    system_.reset();
  }
  // Once set, the name is not cleared: an unlock does not take the answer back, and later calls
  // return the same name.
  if (locked_by_.empty()) return std::nullopt;
  return locked_by_;
}

int SessionLockWatch::OnActiveChanged(sd_bus_message* message, void* data, sd_bus_error*) {
  int active = 0;
  // ActiveChanged(false), the saver ending, is ignored.
  if (sd_bus_message_read(message, "b", &active) < 0 || active == 0) return 0;
  const char* interface = sd_bus_message_get_interface(message);
  auto* self = static_cast<SessionLockWatch*>(data);
  if (self->locked_by_.empty()) self->locked_by_ = interface != nullptr ? interface : "?";
  return 0;
}

int SessionLockWatch::OnLock(sd_bus_message*, void* data, sd_bus_error*) {
  auto* self = static_cast<SessionLockWatch*>(data);
  if (self->locked_by_.empty()) self->locked_by_ = "logind";
  return 0;
}

// PropertiesChanged(s interface, a{sv} changed, as invalidated): LockedHint turning true.
int SessionLockWatch::OnProperties(sd_bus_message* message, void* data, sd_bus_error*) {
  // The signal is shared by all interfaces of the object, so the first argument tells whether the
  // session's properties are meant.
  const char* interface = nullptr;
  if (sd_bus_message_read(message, "s", &interface) < 0 || interface == nullptr ||
      std::strcmp(interface, kLogindSession) != 0)
    return 0;
  if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return 0;
  // Walks the changed properties, one name and variant per entry. A value of no interest must
  // still be skipped, since leaving an entry that is not read to its end fails.
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    int locked = 0;
    if (sd_bus_message_read(message, "s", &name) < 0 || name == nullptr) return 0;
    if (std::strcmp(name, "LockedHint") == 0) {
      if (sd_bus_message_read(message, "v", "b", &locked) < 0) return 0;
      auto* self = static_cast<SessionLockWatch*>(data);
      if (locked != 0 && self->locked_by_.empty()) self->locked_by_ = "logind";
    } else if (sd_bus_message_skip(message, "v") < 0) {
      return 0;
    }
    if (sd_bus_message_exit_container(message) < 0) return 0;
  }
  return 0;
}

}  // namespace gd::posix
