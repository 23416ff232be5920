#!/usr/bin/env python3
"""Prints the id of the shown top-level X11 window with exactly the given title.

Unlike `xdotool search`, a window that goes away while the list is read (a tooltip, a menu) is
passed over instead of ending the search. Exit code 1 when no such window is shown."""
import sys

from Xlib import X, display, error


def title_of(window, utf8_name, utf8):
    try:
        name = window.get_full_property(utf8_name, utf8)
        if name:
            return name.value.decode("utf-8", "replace")
        return window.get_wm_name() or ""
    except error.XError:
        return ""


def main() -> int:
    wanted = sys.argv[1]
    server = display.Display()
    utf8_name = server.intern_atom("_NET_WM_NAME")
    utf8 = server.intern_atom("UTF8_STRING")
    for window in server.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
        except error.XError:
            continue
        if title_of(window, utf8_name, utf8) == wanted:
            print(window.id)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
