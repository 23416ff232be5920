"""Drives a running Quillmoss window through the accessibility bus (AT-SPI), as a screen reader
or a user would: finds controls by their accessible names, presses buttons, reads texts.

    window_driver.py ALIAS COMMAND ARGS...
      wait ROLE NAME [SECONDS]     waits until a control of ROLE named NAME shows
      click ROLE NAME              clicks the middle of the control with the pointer
      names ROLE                   prints the names of every showing control of ROLE
      rows LIST                    prints the names of every row of the showing list named LIST,
                                   scrolled into view or not
      center ROLE NAME             prints the screen position of the control's middle: X Y
      focused                      prints the role and name of the control with the keyboard focus
      wait_focus ROLE NAME [SECONDS]
                                   waits until the control with the keyboard focus is of ROLE named NAME
      key_to ROLE NAME KEY [PRESSES]
                                   presses KEY (an xdotool key name, into the window that has the
                                   keyboard) until the control of ROLE named NAME has the focus;
                                   prints each control the focus passed, fails when a press leaves
                                   the focus where it was or nowhere
      dump                         prints the tree of the program's windows

ALIAS picks the program whose main window is titled "Quillmoss - ALIAS"; its dialogs count too.
The accessibility bus is only read: keys go to the window through the X server (xdotool).
A NAME ending in "*" matches every name that starts with the rest ("bob, *" for a device row,
whose name goes on with its state and its last message).
Exits 3 with a message when a control never shows or a command cannot be done; any other
failure is the accessibility bus or the window changing under the driver, and the same command
may be tried again.
"""
import subprocess
import sys
import time

from dogtail.config import config

config.checkForA11y = False
config.searchBackoffDuration = 0.2
config.searchCutoffCount = 1
config.logDebugToStdOut = False
config.logDebugToFile = False

GAVE_UP = 3

from dogtail import tree  # noqa: E402  (after the configuration above)


def give_up(message):
    print(message, file=sys.stderr)
    sys.exit(GAVE_UP)


def program(alias, seconds=60):
    title = f"Quillmoss - {alias}"
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in tree.root.applications():
            try:
                if any(child.name == title for child in app.children):
                    return app
            except Exception:  # a program that is just starting or ending
                continue
        time.sleep(0.3)
    give_up(f"no window titled {title!r}")


def showing(node):
    try:
        return node.showing
    except Exception:
        return False


def named(node, name):
    return name is None or named_text(node.name, name)


def find_all(app, role, name=None):
    found = []

    def visit(node):
        try:
            if node.roleName == role and named(node, name) and showing(node):
                found.append(node)
            children = node.children
        except Exception:  # a control that went away meanwhile
            return
        for child in children:
            visit(child)

    visit(app)
    return found


# Views report their current item as focused whether or not they have the keyboard themselves.
ITEM_ROLES = ("list item", "table cell", "tree item")


def find_focused(app):
    found = []

    def visit(node, depth, parent_focused):
        try:
            # Hidden pages hold no focus: their subtrees are not walked.
            if depth > 1 and not node.showing:
                return
            focused = node.focused and (node.roleName not in ITEM_ROLES or parent_focused)
            if focused:
                found.append(node)
            children = node.children
        except Exception:
            return
        for child in children:
            visit(child, depth + 1, focused)

    visit(app, 0, False)
    return found


def focus_text(app):
    """The role and name of each control with the keyboard focus, one a line."""
    return "\n".join(f"{role}: {name}" for role, name, _ in focus_of(app))


def focus_of(app):
    """(role, name, place) of each control with the keyboard focus; the place tells two alike apart."""
    found = []
    for node in find_focused(app):
        try:
            found.append((node.roleName, node.name, tuple(node.position)))
        except Exception:  # gone meanwhile
            continue
    return found


def focus_is(focus, role, name):
    return any(r == role and named_text(n, name) for r, n, _ in focus)


def named_text(text, name):
    return text.startswith(name[:-1]) if name.endswith("*") else text == name


def shown(focus):
    return "; ".join(f"{role}: {name}" for role, name, _ in focus) or "(nothing)"


def settled_focus(app, before, seconds):
    """The focus once it differs from `before` (a key's effect arrives late), or as it is after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        now = focus_of(app)
        if now != before or time.monotonic() > deadline:
            return now
        time.sleep(0.2)


def key_to(app, role, name, key, presses):
    now = focus_of(app)
    print(shown(now))
    for _ in range(presses):
        if focus_is(now, role, name):
            return
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        after = settled_focus(app, now, 3)
        print(shown(after))
        if not after:
            give_up(f"{key} left the keyboard focus nowhere (it was on {shown(now)})")
        if after == now:
            give_up(f"{key} did not move the keyboard focus from {shown(now)}")
        now = after
    if not focus_is(now, role, name):
        give_up(f"{presses} presses of {key} never reached {role} {name!r}")


def wait_for(app, role, name, seconds):
    deadline = time.monotonic() + seconds
    while True:
        found = find_all(app, role, name)
        if found:
            return found[0]
        if time.monotonic() > deadline:
            give_up(f"no {role} named {name!r} showed within {seconds} s")
        time.sleep(0.3)


def middle(node):
    x, y = node.position
    width, height = node.size
    return x + width // 2, y + height // 2


def dump(node, depth=0):
    try:
        text = ""
        if node.roleName in ("text", "label") and "Text" in node.get_interfaces():
            text = f" text={node.text!r}"
        print("  " * depth + f"[{node.roleName}] {node.name!r} {node.description!r}{text}")
        for child in node.children:
            dump(child, depth + 1)
    except Exception as error:
        print("  " * depth + f"(gone: {error})")


def main():
    alias, command, *args = sys.argv[1:]
    app = program(alias)
    if command == "wait":
        wait_for(app, args[0], args[1], float(args[2]) if len(args) > 2 else 60)
    elif command == "click":
        x, y = middle(wait_for(app, args[0], args[1], 60))
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)
    elif command == "center":
        print(*middle(wait_for(app, args[0], args[1], 60)))
    elif command == "names":
        for node in find_all(app, args[0]):
            print(node.name)
    elif command == "rows":
        for row in wait_for(app, "list", args[0], 60).children:
            print(row.name)
    elif command == "focused":
        text = focus_text(app)
        if text:
            print(text)
    elif command == "wait_focus":
        seconds = float(args[2]) if len(args) > 2 else 30
        deadline = time.monotonic() + seconds
        while not focus_is(focus_of(app), args[0], args[1]):
            if time.monotonic() > deadline:
                give_up(f"the keyboard focus never reached {args[0]} {args[1]!r}; it is on {shown(focus_of(app))}")
            time.sleep(0.3)
    elif command == "key_to":
        key_to(app, args[0], args[1], args[2], int(args[3]) if len(args) > 3 else 40)
    elif command == "dump":
        for child in app.children:
            dump(child)
    else:
        give_up(f"unknown command {command}")


if __name__ == "__main__":
    main()
