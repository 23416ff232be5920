"""Drives a running Quillmoss window through the accessibility bus (AT-SPI), as a screen reader
or a user would: finds controls by their accessible names, presses buttons, reads texts.

    window_driver.py ALIAS COMMAND ARGS...
      wait ROLE NAME [SECONDS]     waits until a control of ROLE named NAME shows
      click ROLE NAME              clicks the middle of the control with the pointer
      names ROLE                   prints the names of every showing control of ROLE
      center ROLE NAME             prints the screen position of the control's middle: X Y
      focused                      prints the role and name of the control with the keyboard focus
      dump                         prints the tree of the program's windows

ALIAS picks the program whose main window is titled "Quillmoss - ALIAS"; its dialogs count too.
A NAME ending in "*" matches every name that starts with the rest ("bob, *" for a device row,
whose name goes on with its state and its last message).
Exits 1 with a message when a control never shows.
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

from dogtail import tree  # noqa: E402  (after the configuration above)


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
    sys.exit(f"no window titled {title!r}")


def showing(node):
    try:
        return node.showing
    except Exception:
        return False


def named(node, name):
    if name is None:
        return True
    if name.endswith("*"):
        return node.name.startswith(name[:-1])
    return node.name == name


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


def find_focused(app):
    found = []

    def visit(node):
        try:
            if node.focused:
                found.append(node)
            children = node.children
        except Exception:
            return
        for child in children:
            visit(child)

    visit(app)
    return found


def wait_for(app, role, name, seconds):
    deadline = time.monotonic() + seconds
    while True:
        found = find_all(app, role, name)
        if found:
            return found[0]
        if time.monotonic() > deadline:
            sys.exit(f"no {role} named {name!r} showed within {seconds} s")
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
    elif command == "focused":
        for node in find_focused(app):
            print(f"{node.roleName}: {node.name}")
    elif command == "dump":
        for child in app.children:
            dump(child)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
