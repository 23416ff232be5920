"""Drops files on a window as a file manager does, over the X drag-and-drop protocol (XDND):
enter, a position over the point, the drop, then the file list handed over as text/uri-list.

    xdnd_drop.py WINDOW X Y PATH...    WINDOW the top-level window id, X Y a point on the screen

Exits 0 once the window says the drop is finished, 1 when it refuses it or never answers.
"""
import sys
import time
from urllib.parse import quote

from Xlib import X, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5


def main():
    target_id, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    uris = "".join(f"file://{quote(path)}\r\n" for path in sys.argv[4:]).encode()
    screen = display.Display()
    atom = lambda name: screen.intern_atom(name)  # noqa: E731
    uri_list, selection = atom("text/uri-list"), atom("XdndSelection")
    root = screen.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    source.change_property(atom("XdndAware"), Xatom.ATOM, 32, [XDND_VERSION])
    source.set_selection_owner(selection, X.CurrentTime)
    target = screen.create_resource_object("window", target_id)

    def send(kind, data):
        message = event.ClientMessage(window=target, client_type=atom(kind), data=(32, data + [0] * (5 - len(data))))
        target.send_event(message)
        screen.flush()

    def answer(kind, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while screen.pending_events():
                got = screen.next_event()
                if got.type == X.SelectionRequest:
                    hand_over(got)
                elif got.type == X.ClientMessage and got.client_type == atom(kind):
                    return got.data[1]
            time.sleep(0.02)
        sys.exit(f"the window never answered with {kind}")

    def hand_over(request):
        property_ = request.property or request.target
        if request.target == uri_list:
            request.requestor.change_property(property_, uri_list, 8, uris)
        else:
            property_ = X.NONE
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                       target=request.target, property=property_)
        request.requestor.send_event(notify)
        screen.flush()

    send("XdndEnter", [source.id, XDND_VERSION << 24, uri_list])
    send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    status = answer("XdndStatus")
    if not status[1] & 1:
        send("XdndLeave", [source.id])
        sys.exit("the window refused the drop")
    send("XdndDrop", [source.id, 0, X.CurrentTime])
    answer("XdndFinished")


if __name__ == "__main__":
    main()
