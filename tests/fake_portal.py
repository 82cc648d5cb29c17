#!/usr/bin/python3
"""A desktop portal that has only a FileChooser, for the editor's tests.

Usage: fake_portal.py RECORD (choose PATH | cancel)

It owns org.freedesktop.portal.Desktop on the session bus, answers OpenFile on
/org/freedesktop/portal/desktop with the request handle the caller expects, writes
the title and options it was given to RECORD as JSON, and then sends the caller
the Request's Response: the file chosen (a file:// URI), or a cancel. It prints
"ready" once it owns the name.
"""

import json
import sys
import urllib.parse

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


class Portal(dbus.service.Object):
    def __init__(self, bus, record, answer):
        super().__init__(bus, PATH)
        self.bus = bus
        self.record = record
        self.answer = answer

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, name):
        if interface == CHOOSER and name == "version":
            return dbus.UInt32(3, variant_level=1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender):
        token = str(options.get("handle_token", "t"))
        handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        with open(self.record, "w") as out:
            json.dump({"title": str(title),
                       "options": sorted(str(key) for key in options.keys()),
                       "filters": [[str(name), [[int(kind), str(pattern)]
                                                for kind, pattern in patterns]]
                                   for name, patterns in options.get("filters", [])]},
                      out)
        GLib.idle_add(self.respond, sender, handle)
        return dbus.ObjectPath(handle)

    def respond(self, sender, handle):
        response = dbus.lowlevel.SignalMessage(handle, REQUEST, "Response")
        response.set_destination(sender)
        if self.answer[0] == "choose":
            uri = "file://" + urllib.parse.quote(self.answer[1])
            response.append(dbus.UInt32(0), {"uris": dbus.Array([uri], signature="s")},
                            signature="ua{sv}")
        else:
            response.append(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"),
                            signature="ua{sv}")
        self.bus.send_message(response)
        return False


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1], sys.argv[2:])
    # The name is owned for as long as this object lives.
    name = dbus.service.BusName(PORTAL, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
