// Follows the desktop's lock on D-Bus, for a full-screen saver that must not go on
// drawing under the lock screen:
// - GNOME's and KDE's screen savers turning active: ActiveChanged(true) of
//   org.gnome.ScreenSaver and of org.freedesktop.ScreenSaver on the session bus;
// - logind locking the user's session: its Lock signal, or LockedHint turning true, on the
//   system bus.
// A bus that is not there is left out. Nothing here blocks: the owner waits on Fds() with
// its other descriptors and calls Poll() after.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/posix/session_bus.h"

namespace gd::posix {

class SessionLockWatch {
 public:
  SessionLockWatch();
  SessionLockWatch(const SessionLockWatch&) = delete;
  SessionLockWatch& operator=(const SessionLockWatch&) = delete;

  // The buses' descriptors to wait on; -1 for a bus that is not there or has gone.
  std::array<int, 2> Fds() const;
  // Reads what came. What locked the session ("org.gnome.ScreenSaver", "logind"), once
  // something did; nothing before.
  std::optional<std::string> Poll();

 private:
  static int OnActiveChanged(sd_bus_message* message, void* data, sd_bus_error*);
  static int OnLock(sd_bus_message* message, void* data, sd_bus_error*);
  static int OnProperties(sd_bus_message* message, void* data, sd_bus_error*);
  void Subscribe(const std::string& session_path);

  BusPtr session_, system_;
  std::array<SlotPtr, 4> slots_;
  std::string locked_by_;
};

}  // namespace gd::posix
