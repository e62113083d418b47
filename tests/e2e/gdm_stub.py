#!/usr/bin/env python3
"""A stand-in for GDM's display manager on a test's system bus.

GNOME Shell builds its lock screen only when a display manager it can hand the session
back to answers on the system bus (org.gnome.DisplayManager.Manager's Version): this
answers that, and takes the session's RegisterSession.

Usage: gdm_stub.py (prints "ready" once it owns its name)
"""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.gnome.DisplayManager.Manager"
PROPERTIES = "org.freedesktop.DBus.Properties"
VERSION = "43.0"


class Manager(dbus.service.Object):
    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != MANAGER or name != "Version":
            raise dbus.exceptions.DBusException("no such property", name=PROPERTIES + ".Error")
        return dbus.String(VERSION)

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Version": dbus.String(VERSION)} if interface == MANAGER else {}

    @dbus.service.method(MANAGER, in_signature="a{sv}")
    def RegisterSession(self, details):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    name = dbus.service.BusName("org.gnome.DisplayManager", bus)
    manager = Manager(bus, "/org/gnome/DisplayManager/Manager")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
