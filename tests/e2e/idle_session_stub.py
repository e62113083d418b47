#!/usr/bin/env python3
"""A stand-in for GNOME's session manager and screen shield on a test's session bus.

org.gnome.SessionManager answers IsInhibited and lists one inhibitor (with the idle flag)
while the file <state>/inhibited exists; org.gnome.ScreenSaver.GetActive answers true while
<state>/locked exists. It leaves out the session manager's InhibitedActions property, so
the compositor's idle monitor keeps firing and the watcher's own look at the inhibitors is
what keeps the saver off.

Usage: idle_session_stub.py <state folder>
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IDLE_FLAG = 8
INHIBITOR_PATH = "/org/gnome/SessionManager/Inhibitor1"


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


class ScreenShield(dbus.service.Object):
    @dbus.service.method("org.gnome.ScreenSaver", out_signature="b")
    def GetActive(self):
        return state("locked")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = [dbus.service.BusName(name, bus) for name in ("org.gnome.SessionManager", "org.gnome.ScreenSaver")]
    objects = [
        SessionManager(bus, "/org/gnome/SessionManager"),
        Inhibitor(bus, INHIBITOR_PATH),
        ScreenShield(bus, "/org/gnome/ScreenSaver"),
    ]
    print("ready", flush=True)
    GLib.MainLoop().run()
    del names, objects


if __name__ == "__main__":
    main()
