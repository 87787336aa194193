# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
"""The two display servers the desktop tests drive the program on, behind one small interface:
what the program is started with, keys typed as the user types them, a window's title to find,
focus, close and photograph it by.

X11 is the X server the test runs in (xvfb-run), driven with xdotool and read with python-xlib.
Wayland is a sway compositor of the test's own on the headless backend: keys through its virtual
keyboard (wtype), windows read and closed through its IPC (swaymsg), pictures taken with grim.
"""

import json
import os
import re
import subprocess
import time

import pyatspi
from Xlib import X, display, error, protocol


def wait_for(what, probe, timeout=60.0):
    """Polls probe() until it gives a true value, and returns that value. The bound is far
    beyond what a working program takes, also on a loaded machine of two cores: it only ends
    a test that would otherwise hang."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class X11:
    environment = {"QT_QPA_PLATFORM": "xcb"}

    def __init__(self):
        self.x = display.Display()

    def window(self, title):
        """The program's top-level X window of this title, or None; under a window manager it is
        a child of the manager's frame."""
        def named(windows, depth):
            for child in windows:
                try:
                    if child.get_wm_name() == title:
                        return child
                    found = named(child.query_tree().children, depth - 1) if depth else None
                    if found:
                        return found
                except error.BadWindow:
                    pass  # a window that has gone since the tree was read
            return None
        return named(self.x.screen().root.query_tree().children, 1)

    def managed(self):
        """Whether a window manager runs on the display (it says so on the root window)."""
        check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        return self.x.screen().root.get_full_property(check, X.AnyPropertyType) is not None

    def mapped(self, title):
        target = self.window(title)
        try:
            return target is not None and target.get_attributes().map_state != X.IsUnmapped
        except error.BadWindow:
            return False

    def focus(self, title):
        """Gives the window the focus, through the window manager where one runs, as a click on
        the window or Alt+Tab does."""
        self.x.sync()
        how = "windowactivate" if self.managed() else "windowfocus"
        subprocess.run(["xdotool", how, "--sync", str(self.window(title).id)], check=True)

    def type(self, text, delay=15):
        subprocess.run(["xdotool", "type", "--delay", str(delay), text], check=True)

    def key(self, name):
        """Types one key as xdotool names it, modifiers joined by "+": "Return", "shift+Tab"."""
        subprocess.run(["xdotool", "key", name], check=True)

    def key_down(self, name):
        subprocess.run(["xdotool", "keydown", name], check=True)

    def key_up(self, name):
        subprocess.run(["xdotool", "keyup", name], check=True)

    def press_at_once(self, button):
        """Clicks with the mouse, which returns at once, unlike a press through AT-SPI, which
        returns when the program has handled it."""
        x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # Away first: a synchronous move to where the pointer already is waits for nothing.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"],
                       check=True)

    def close(self, title):
        """Asks the window to close, as the window manager's close button does."""
        target = self.window(title)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=target, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(event)
        self.x.flush()

    def icons(self, title):
        """The window's icons as the window manager reads them (_NET_WM_ICON): {(width, height):
        the pixels as RGBA bytes}."""
        reply = self.window(title).get_full_property(self.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        values = list(reply.value) if reply else []
        icons = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            pixels = values[2:2 + width * height]
            icons[(width, height)] = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24))
                                              for p in pixels)
            values = values[2 + width * height:]
        return icons

    def screenshot(self, title, file):
        self.x.sync()
        subprocess.run(["import", "-window", hex(self.window(title).id), file], check=True)

    def end(self):
        pass


class Wayland:
    """A sway of the test's own on the headless backend, with the pixman renderer, no input
    devices and no XWayland, in the runtime folder of the environment. Its windows float, as on
    the default desktops of GNOME and Plasma, and it gives the focus to a window that asks for
    it with a valid activation token, as they do. Sway refuses to run as root: the test runs it
    as a user of its own (see desktop_session.py)."""

    def __init__(self, folder):
        self.runtime = os.environ["XDG_RUNTIME_DIR"]
        config = os.path.join(folder, "sway.conf")
        with open(config, "w") as written:
            written.write("output * resolution 1280x1024 scale 1\n"
                          "xwayland disable\n"
                          'for_window [app_id=".*"] floating enable\n'
                          "focus_on_window_activation focus\n")
        self.log = os.path.join(folder, "sway.log")
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        environment.update(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        with open(self.log, "w") as log:
            self.sway = subprocess.Popen(["sway", "-c", config], env=environment, stdout=log, stderr=log)
        self.keyboard = None
        try:
            self._connect()
        except BaseException:
            self.end()  # nothing it started stays behind
            raise

    def _connect(self):
        self.socket = wait_for("sway's Wayland socket", lambda: self._runtime_file(r"wayland-\d+"))
        self.ipc = os.path.join(self.runtime, wait_for("sway's IPC socket",
                                                         lambda: self._runtime_file(r"sway-ipc\..*\.sock")))
        self.environment = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.socket}
        self.tools = dict(os.environ, WAYLAND_DISPLAY=self.socket)  # for wtype and grim
        # A keyboard plugged in for the whole session, as a user's seat has: a virtual keyboard
        # that types nothing. Without it the seat has a keyboard only while a wtype runs, and
        # each wtype's end takes the keyboard focus from the program's window.
        self.keyboard = subprocess.Popen(["wtype", "-s", str(24 * 3600 * 1000)], env=self.tools)
        wait_for("the seat's keyboard", lambda: any(device["type"] == "keyboard"
                                                    for device in self.message(kind="get_inputs")))

    def _runtime_file(self, pattern):
        if self.sway.poll() is not None:
            with open(self.log) as log:
                raise AssertionError(f"sway ended with status {self.sway.returncode}:\n{log.read()}")
        return next((name for name in os.listdir(self.runtime) if re.fullmatch(pattern, name)), None)

    def message(self, *command, kind="command"):
        """Sends one IPC message to sway and returns its answer, read from JSON."""
        answer = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", kind, *command],
                                check=True, capture_output=True, text=True)
        return json.loads(answer.stdout)

    def set_scale(self, scale):
        self.message(f"output * scale {scale}")

    def views(self):
        """The windows sway shows (mapped ones only), as the nodes of its tree."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.message(kind="get_tree"))
        return found

    def view(self, title):
        return next((node for node in self.views() if node.get("name") == title), None)

    def mapped(self, title):
        return self.view(title) is not None

    def focused(self, title):
        node = self.view(title)
        return node is not None and node["focused"]

    def _criteria(self, title):
        return '[title="^' + re.escape(title).replace('"', '\\"') + '$"]'

    def focus(self, title):
        self.message(self._criteria(title) + " focus")
        wait_for(f"'{title}' focused", lambda: self.focused(title))

    def type(self, text, delay=15):
        # The first keys of a new virtual keyboard come before Qt has its key map and are
        # lost: wtype waits 400 ms first.
        subprocess.run(["wtype", "-s", "400", "-d", str(delay), "--", text], env=self.tools, check=True)

    def key(self, name):
        *modifiers, key = name.split("+")
        command = ["wtype", "-s", "400"]
        for modifier in modifiers:
            command += ["-M", modifier]
        command += ["-k", key]
        for modifier in reversed(modifiers):
            command += ["-m", modifier]
        subprocess.run(command, env=self.tools, check=True)

    def press_at_once(self, button):
        """There is no pointer: gives the button the focus and types Space, which returns at
        once, unlike a press through AT-SPI, which returns when the program has handled it."""
        button.queryComponent().grabFocus()
        wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
        self.key("space")

    def close(self, title):
        """Asks the window to close (xdg_toplevel.close), as a close button does."""
        self.message(self._criteria(title) + " kill")

    def content(self, title):
        """Where the window's content is on the output, in the desktop's units: x, y, width,
        height."""
        node = self.view(title)
        frame, inside = node["rect"], node["window_rect"]
        return frame["x"] + inside["x"], frame["y"] + inside["y"], inside["width"], inside["height"]

    def screenshot(self, title, file):
        wait_for(f"'{title}' shown", lambda: self.mapped(title))
        time.sleep(0.2)  # its first frame on the output
        x, y, width, height = self.content(title)
        subprocess.run(["grim", "-g", f"{x},{y} {width}x{height}", file], env=self.tools, check=True)

    def output_pixels(self):
        """The whole output as grim takes it, in its own pixels: width, height, RGB rows."""
        picture = subprocess.run(["grim", "-t", "ppm", "-"], env=self.tools, check=True, capture_output=True).stdout
        # "P6", width, height and largest value, each followed by one blank; then the pixels.
        header = re.match(rb"P6\s(\d+)\s(\d+)\s255\s", picture)
        assert header, "grim's picture is not an 8-bit PPM"
        return int(header[1]), int(header[2]), picture[header.end():]

    def end(self):
        if self.keyboard:
            self.keyboard.kill()
            self.keyboard.wait()
        if self.sway.poll() is None:
            self.sway.terminate()
            self.sway.wait(timeout=10)
