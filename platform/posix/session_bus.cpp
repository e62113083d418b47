/*
 * Puts questions to desktop services and turns the answers into plain strings and booleans. The
 * open functions hand out owned connections with a call timeout already set, CallMethod builds and
 * sends one method call on them, and the Read helpers decode its reply, taking a null reply as
 * false or empty. SessionHolds sits on top: it opens each bus when a question first needs it,
 * keeps the connection for later questions, and drops the error texts, so a failed call counts as
 * "no".
 */
#include "platform/posix/session_bus.h"

#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gd::posix {
namespace {

// Microseconds, so two seconds. It limits each call separately: a question that needs several
// calls in a row can block for a multiple of it.
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;
constexpr std::uint32_t kInhibitIdle = 8;  // org.gnome.SessionManager's flag for "idle"

// `code` is a negative errno, as sd-bus returns it. The error a service sent back is preferred,
// since its name and message say more than the errno.
std::string ErrorText(int code, const sd_bus_error* error) {
  if (error != nullptr && sd_bus_error_is_set(error))
    return std::string(error->name) + ": " + (error->message ? error->message : "");
  return std::strerror(-code);
}

BusPtr Configured(sd_bus* bus) {
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  return BusPtr(bus);
}

bool ReadBool(sd_bus_message* reply) {
  int value = 0;
  return reply != nullptr && sd_bus_message_read(reply, "b", &value) >= 0 && value != 0;
}

// The text read points into the message, so it is copied before the caller lets the reply go.
std::string ReadString(sd_bus_message* reply) {
  const char* text = nullptr;
  if (reply == nullptr || sd_bus_message_read(reply, "s", &text) < 0 || text == nullptr) return {};
  return text;
}

// GetActive of a screen saver's interface on the session bus: false when it is not there.
bool ScreenSaverActive(sd_bus* bus, const char* service, const char* path) {
  std::string error;
  const MessagePtr reply = CallMethod(bus, service, path, service, "GetActive", error);
  return ReadBool(reply.get());
}

// Reads an array of object paths ("ao"). A null reply or one of another type gives an empty list,
// so callers can loop over the result unchecked.
std::vector<std::string> ReadObjectPaths(sd_bus_message* reply) {
  std::vector<std::string> paths;
  if (reply == nullptr || sd_bus_message_enter_container(reply, 'a', "o") < 0) return paths;
  const char* path = nullptr;
  while (sd_bus_message_read(reply, "o", &path) > 0) paths.emplace_back(path);
  sd_bus_message_exit_container(reply);
  return paths;
}

// "<application id> (<reason>)" of the first inhibitor that holds idling off.
std::optional<std::string> DescribeIdleInhibitor(sd_bus* bus) {
  constexpr const char* kService = "org.gnome.SessionManager";
  constexpr const char* kInhibitor = "org.gnome.SessionManager.Inhibitor";
  std::string error;
  const MessagePtr list =
      CallMethod(bus, kService, "/org/gnome/SessionManager", kService, "GetInhibitors", error);
  for (const std::string& path : ReadObjectPaths(list.get())) {
    const MessagePtr flags = CallMethod(bus, kService, path.c_str(), kInhibitor, "GetFlags", error);
    std::uint32_t value = 0;
    // The flags are a bit set: 12 (8 + 4) includes idle and is reported, 4 alone is passed over.
    // An inhibitor whose flags cannot be read, perhaps because it ended after the list was made,
    // is skipped too.
    if (!flags || sd_bus_message_read(flags.get(), "u", &value) < 0 || !(value & kInhibitIdle))
      continue;
    const MessagePtr app = CallMethod(bus, kService, path.c_str(), kInhibitor, "GetAppId", error);
    const MessagePtr why = CallMethod(bus, kService, path.c_str(), kInhibitor, "GetReason", error);
    std::string text = ReadString(app.get());
    const std::string reason = ReadString(why.get());
    // Either text may be missing without losing the inhibitor: no id and the reason "Playing" give
    // "an application (Playing)".
    if (text.empty()) text = "an application";
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
  }
  return std::nullopt;
}

}  // namespace

BusPtr OpenSessionBus(std::string& error) {
  sd_bus* bus = nullptr;
  if (const int r = sd_bus_open_user(&bus); r < 0) {
    error = "no session bus: " + ErrorText(r, nullptr);
    return nullptr;
  }
  return Configured(bus);
}

BusPtr OpenSystemBus(std::string& error) {
  sd_bus* bus = nullptr;
  if (const int r = sd_bus_open_system(&bus); r < 0) {
    error = "no system bus: " + ErrorText(r, nullptr);
    return nullptr;
  }
  return Configured(bus);
}

MessagePtr CallMethod(sd_bus* bus, const char* destination, const char* path, const char* interface,
                      const char* member, std::string& error, const char* types, ...) {
  sd_bus_message* call = nullptr;
  if (const int r =
          sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
      r < 0) {
    error = ErrorText(r, nullptr);
    return nullptr;
  }
  // Owns the call from here on, so the early return below and the normal end both release it.
  const MessagePtr owned_call(call);
  sd_bus_message_set_auto_start(call, 0);
  if (types != nullptr) {
    va_list values;
    va_start(values, types);
    const int r = sd_bus_message_appendv(call, types, values);
    va_end(values);
    if (r < 0) {
      error = ErrorText(r, nullptr);
      return nullptr;
    }
  }
  sd_bus_error bus_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // A timeout of 0 means the bus's own default, the one set in Configured.
  const int r = sd_bus_call(bus, call, 0, &bus_error, &reply);
  // The text must be taken before the next line frees the strings that bus_error holds.
  if (r < 0) error = ErrorText(r, &bus_error);
  sd_bus_error_free(&bus_error);
  return MessagePtr(r < 0 ? nullptr : reply);
}

// The logind session the user's desktop runs in: this process's own (XDG_SESSION_ID), else
// the user's graphical session (a systemd user service belongs to no session itself).
std::optional<std::string> GraphicalSessionPath() {
  std::string id;
  if (const char* own = std::getenv("XDG_SESSION_ID"); own != nullptr && *own != '\0') {
    id = own;
  } else {
    char* display = nullptr;
    if (sd_uid_get_display(::getuid(), &display) < 0 || display == nullptr) return std::nullopt;
    id = display;
    std::free(display);
  }
  char* path = nullptr;
  // Session ids may hold characters an object path does not allow, so the id is escaped: "2"
  // becomes /org/freedesktop/login1/session/_32. The encoded string is allocated for the caller,
  // hence the free below.
  if (sd_bus_path_encode("/org/freedesktop/login1/session", id.c_str(), &path) < 0)
    return std::nullopt;
  std::string result(path);
  std::free(path);
  return result;
}

SessionHolds::SessionHolds() = default;

sd_bus* SessionHolds::Session() {
  std::string error;
  // The flag is set whether or not opening worked, so a missing bus is tried once per object and
  // not again at each question.
  if (!session_tried_) session_ = OpenSessionBus(error);
  session_tried_ = true;
  return session_.get();
}

sd_bus* SessionHolds::System() {
  std::string error;
  if (!system_tried_) system_ = OpenSystemBus(error);
  system_tried_ = true;
  return system_.get();
}

// Asks the cheap yes-or-no question first and looks for a name only on yes. If no idle inhibitor
// can be described by then, the hold is still reported, under a general name.
std::optional<std::string> SessionHolds::Inhibitor() {
  sd_bus* bus = Session();
  if (bus == nullptr) return std::nullopt;
  std::string error;
  const MessagePtr reply =
      CallMethod(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                 "org.gnome.SessionManager", "IsInhibited", error, "u", kInhibitIdle);
  if (!ReadBool(reply.get())) return std::nullopt;
  return DescribeIdleInhibitor(bus).value_or("the session manager");
}

bool SessionHolds::Locked() {
  if (sd_bus* bus = Session()) {
    if (ScreenSaverActive(bus, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver") ||
        ScreenSaverActive(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"))
      return true;
  }
  const std::optional<std::string> session = GraphicalSessionPath();
  // The system bus is opened only when there is a session to ask about; without one the answer is
  // "not locked".
  sd_bus* bus = session ? System() : nullptr;
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // An int and not a bool, because sd-bus stores a D-Bus boolean as an int.
  int locked = 0;
  const int r = sd_bus_get_property_trivial(bus, "org.freedesktop.login1", session->c_str(),
                                            "org.freedesktop.login1.Session", "LockedHint", &error,
                                            'b', &locked);
  sd_bus_error_free(&error);
  return r >= 0 && locked != 0;
}

}  // namespace gd::posix
