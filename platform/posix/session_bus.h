// The desktop's answers on D-Bus (through sd-bus), for the idle watcher: what holds the
// screen saver off, and whether the session is locked. Every call has a short timeout and
// starts no service that is not running; a bus or a service that is not there answers
// "nothing holds" and "not locked", so the watcher works on desktops without them.
//
// - Inhibited: org.gnome.SessionManager.IsInhibited with the idle flag (GNOME, and the
//   desktops that keep its session manager: MATE, Cinnamon, Budgie); the inhibitor is
//   named by its application id and reason.
// - Locked: org.gnome.ScreenSaver.GetActive and org.freedesktop.ScreenSaver.GetActive on
//   the session bus, and logind's LockedHint of the user's graphical session on the system
//   bus.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>

namespace gd::posix {

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotUnref>;

// The session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus) or the system bus;
// nothing with the reason in `error`.
BusPtr OpenSessionBus(std::string& error);
BusPtr OpenSystemBus(std::string& error);

// Calls a method without starting its service; `types` and what follows are its arguments
// as sd_bus_message_append takes them. The reply, or nothing with the reason in `error`.
MessagePtr CallMethod(sd_bus* bus, const char* destination, const char* path, const char* interface,
                      const char* member, std::string& error, const char* types = nullptr, ...);

// The object path of the logind session the user's desktop runs in; nothing when it is
// not known.
std::optional<std::string> GraphicalSessionPath();

class SessionHolds {
 public:
  SessionHolds();
  std::optional<std::string> Inhibitor();
  bool Locked();

 private:
  sd_bus* Session();
  sd_bus* System();

  BusPtr session_, system_;
  bool session_tried_ = false, system_tried_ = false;
};

}  // namespace gd::posix
