#!/usr/bin/env python3
"""A stand-in for the desktop's session manager, screen shields and logind on a test's buses.

Driven by files in the state folder, looked at every 0.1 s:
- org.gnome.SessionManager answers IsInhibited and lists one inhibitor (with the idle flag)
  while <state>/inhibited exists. It leaves out the session manager's InhibitedActions
  property, so the compositor's idle monitor keeps firing and the watcher's own look at the
  inhibitors is what keeps the saver off.
- org.gnome.ScreenSaver (GNOME) and org.freedesktop.ScreenSaver (KDE) answer GetActive true
  while <state>/locked, resp. <state>/kde-locked exists, and send ActiveChanged when it
  comes or goes.
- With --logind PATH, org.freedesktop.login1 on the system bus serves the session object
  PATH: its LockedHint is true while <state>/logind-lock or <state>/logind-hint exists;
  logind-lock appearing sends the session's Lock signal only (as logind asks the lockers),
  logind-hint coming or going sends PropertiesChanged only (as a locker's SetLockedHint).

Usage: idle_session_stub.py <state folder> [--logind <session object path>]
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE_FLAG = 8
INHIBITOR_PATH = "/org/gnome/SessionManager/Inhibitor1"
LOGIND_SESSION = "org.freedesktop.login1.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"


def state(name):
    return os.path.exists(os.path.join(sys.argv[1], name))


class SessionManager(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(flags & IDLE_FLAG) and state("inhibited")

    @dbus.service.method("org.gnome.SessionManager", out_signature="ao")
    def GetInhibitors(self):
        return [dbus.ObjectPath(INHIBITOR_PATH)] if state("inhibited") else []


class Inhibitor(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="s")
    def GetAppId(self):
        return "org.example.Player"

    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="s")
    def GetReason(self):
        return "Playing a film"

    @dbus.service.method("org.gnome.SessionManager.Inhibitor", out_signature="u")
    def GetFlags(self):
        return IDLE_FLAG


class GnomeShield(dbus.service.Object):
    FILE = "locked"

    @dbus.service.method("org.gnome.ScreenSaver", out_signature="b")
    def GetActive(self):
        return state(self.FILE)

    @dbus.service.signal("org.gnome.ScreenSaver", signature="b")
    def ActiveChanged(self, active):
        pass


class KdeShield(dbus.service.Object):
    FILE = "kde-locked"

    @dbus.service.method("org.freedesktop.ScreenSaver", out_signature="b")
    def GetActive(self):
        return state(self.FILE)

    @dbus.service.signal("org.freedesktop.ScreenSaver", signature="b")
    def ActiveChanged(self, active):
        pass


class LogindSession(dbus.service.Object):
    def locked(self):
        return state("logind-lock") or state("logind-hint")

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != LOGIND_SESSION or name != "LockedHint":
            raise dbus.exceptions.DBusException("no such property", name=PROPERTIES + ".Error")
        return dbus.Boolean(self.locked())

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"LockedHint": dbus.Boolean(self.locked())} if interface == LOGIND_SESSION else {}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(LOGIND_SESSION)
    def Lock(self):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = [
        dbus.service.BusName(name, bus)
        for name in ("org.gnome.SessionManager", "org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver")
    ]
    shields = [GnomeShield(bus, "/org/gnome/ScreenSaver"), KdeShield(bus, "/org/freedesktop/ScreenSaver")]
    objects = [SessionManager(bus, "/org/gnome/SessionManager"), Inhibitor(bus, INHIBITOR_PATH)]
    logind = None
    if len(sys.argv) == 4 and sys.argv[2] == "--logind":
        system = dbus.SystemBus()
        names.append(dbus.service.BusName("org.freedesktop.login1", system))
        logind = LogindSession(system, sys.argv[3])

    seen = {}

    def look():
        for shield in shields:
            now = state(shield.FILE)
            if seen.get(shield.FILE, False) != now:
                shield.ActiveChanged(now)
            seen[shield.FILE] = now
        if logind is not None:
            now = state("logind-lock")
            if now and not seen.get("logind-lock", False):
                logind.Lock()
            seen["logind-lock"] = now
            now = state("logind-hint")
            if seen.get("logind-hint", False) != now:
                logind.PropertiesChanged(LOGIND_SESSION, {"LockedHint": dbus.Boolean(now)}, [])
            seen["logind-hint"] = now
        return True

    look()
    GLib.timeout_add(100, look)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del names, objects


if __name__ == "__main__":
    main()
