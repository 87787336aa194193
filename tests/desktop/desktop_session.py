#!/usr/bin/python3
"""Velmora 2 as a person meets it: the built program in a real X session, typed into with the
keyboard, and read and pressed through the accessibility tree (AT-SPI) as a screen reader does,
against the demo forecast service on 127.0.0.1.

Run inside a session bus and an X server:
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 desktop_session.py BUILD_DIR
With --screenshots FOLDER it also saves a picture of each window (ImageMagick's import).
With --installed PROGRAM it tries an installed program instead, as a new user would: started
from /, no key in the settings, the key typed into the dialog that asks for it, a forecast.
With --scaled (in an X server of 1280 x 800) it reads where the forecast window opens at 1,
1.5 and 2 times the size.
"""

import argparse
import os
import re
import secrets
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib
from Xlib import X, display, error, protocol

PRESS_ACTIONS = ("Press", "press", "click")
WEEKDAYS = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"}


def wait_for(what, probe, timeout=15.0):
    """Polls probe() until it gives a true value, and returns that value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def application(name, pid):
    """The application `name` of process `pid` in the accessibility tree, or None; entries of
    programs that have ended are passed over."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.name == name and app.get_process_id() == pid:
                return app
        except GLib.GError:
            pass
    return None


def window(app, name_pattern):
    for child in app:
        if child is not None and re.fullmatch(name_pattern, child.name or ""):
            return child
    return None


def find(node, role, name=None):
    for child in descendants(node):
        if child.getRole() == role and (name is None or child.name == name):
            return child
    return None


def press(button):
    actions = button.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in PRESS_ACTIONS:
            actions.doAction(i)
            return
    raise AssertionError(f"{button.name} cannot be pressed")


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


class Session:
    def __init__(self, build, screenshots):
        self.build = build
        self.screenshots = screenshots
        self.folder = tempfile.TemporaryDirectory()
        self.x = display.Display()
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before the program

    def start_service(self, with_key=True):
        self.key = secrets.token_hex(16)
        self.service = subprocess.Popen(
            [os.path.join(self.build, "velmora2-demo-service"), "--key", self.key],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.host = self.service.stdout.readline().strip()
        self.config = os.path.join(self.folder.name, "config", "velmora2")
        os.makedirs(self.config)
        self.write_settings(with_key)

    def write_settings(self, with_key):
        """Settings that send every request to the demo service, with its key or without one."""
        with open(os.path.join(self.config, "velmora2.conf"), "w") as settings:
            host = self.host
            settings.write(f"[General]\nForecastHost={host}\nGeocodingHost={host}\nOpenMeteoHost={host}\n"
                           + (f"ForecastApiKey={self.key}\n" if with_key else ""))

    def behave(self, behaviour):
        """Tells the demo service how to answer from now on."""
        self.service.stdin.write(behaviour + "\n")
        self.service.stdin.flush()
        check(self.service.stdout.readline().strip() == "ok", f"the service does not know {behaviour!r}")

    def answers_kept(self):
        return [name for name in os.listdir(self.temporary) if re.fullmatch(r"vm.{6}\.tmp", name)]

    def start_program(self, program=None, folder=None, environment=None):
        temporary = os.path.join(self.folder.name, "tmp")
        os.makedirs(temporary, exist_ok=True)
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           XDG_CONFIG_HOME=os.path.join(self.folder.name, "config"), TMPDIR=temporary,
                           **(environment or {}))
        self.program = subprocess.Popen([program or os.path.join(self.build, "velmora2")], env=environment,
                                        cwd=folder or self.folder.name)
        self.app = wait_for("the program in the accessibility tree",
                            lambda: application("Velmora 2", self.program.pid))
        self.main = wait_for("the main window", lambda: window(self.app, "Velmora 2 - MVC"))
        self.temporary = temporary

    def print_tree(self):
        """Prints the program's accessibility tree, for a failure's report."""
        app = getattr(self, "app", None)
        for node in ([app] + list(descendants(app))) if app else []:
            print(f"  {node.getRoleName()} {node.name!r} {node.description!r}", file=sys.stderr)

    def end(self):
        """Ends the program and the demo service, where they still run."""
        for process in ("program", "service"):
            if hasattr(self, process) and getattr(self, process).poll() is None:
                getattr(self, process).kill()

    def x_window(self, title):
        for child in self.x.screen().root.query_tree().children:
            try:
                if child.get_wm_name() == title:
                    return child
            except error.BadWindow:
                pass  # a window that has gone since the tree was read
        return None

    def mapped(self, title):
        target = self.x_window(title)
        try:
            return target is not None and target.get_attributes().map_state != X.IsUnmapped
        except error.BadWindow:
            return False

    def screenshot(self, title, file):
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            self.x.sync()
            subprocess.run(["import", "-window", hex(self.x_window(title).id),
                            os.path.join(self.screenshots, file)], check=True)

    def type_first_place(self, text):
        """Types `text` into the place field of a program just started, and returns the field."""
        field = find(self.main, pyatspi.ROLE_TEXT, "Plaats")
        xdotool("windowfocus", "--sync", str(self.x_window("Velmora 2 - MVC").id))
        xdotool("type", "--delay", "15", text)
        wait_for(f"'{text}' typed", lambda: field.queryText().getText(0, -1) == text)
        return field

    def type_place(self, text):
        """Gives the button the focus and tabs back to the place field, which selects its text,
        and types over it."""
        button = find(self.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
        button.queryComponent().grabFocus()
        wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
        xdotool("key", "shift+Tab")
        xdotool("type", "--delay", "15", text)
        field = find(self.main, pyatspi.ROLE_TEXT, "Plaats")
        wait_for(f"'{text}' in the place field", lambda: field.queryText().getText(0, -1) == text)

    def click(self, button):
        """Clicks with the mouse, which returns at once, unlike a press through AT-SPI, which
        returns when the program has handled it."""
        x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # Away first: a synchronous move to where the pointer already is waits for nothing.
        xdotool("mousemove", "0", "0")
        xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")

    def check_forecast(self, place, number=r"-?\d+,\d\d"):
        """Reads the forecast window of `place` as a screen reader does, day by day: the weekday,
        the condition (the picture is decorative), the lowest and highest temperature and the
        wind in Dutch words, numbers of the form `number` (a decimal comma); and the window's
        description, a sentence a day without a colon."""
        forecast = wait_for("the forecast window", lambda: window(self.app, f"Het Weer in {re.escape(place)} \\(demo\\)"))
        wait_for("the forecast's rows", lambda: not any(name.startswith("lbl") for name in self.labels_of(forecast)))
        objects = list(forecast)[:15]
        roles = [child.getRole() for child in objects]
        check(roles == [pyatspi.ROLE_LABEL] * 15, f"roles in reading order {[child.getRoleName() for child in objects]}")
        check(find(forecast, pyatspi.ROLE_IMAGE) is None, "a picture in the tree beside its condition")
        sentences = []
        for day in range(3):
            weekday, condition, lowest, highest, wind = (child.name for child in objects[5 * day:5 * day + 5])
            check(weekday in WEEKDAYS, f"weekday {weekday!r}")
            check(condition and not condition.startswith("lbl"), f"condition {condition!r}")
            check(re.fullmatch(f"laagste temperatuur {number} grad(en|) Celsius", lowest), f"lowest {lowest!r}")
            check(re.fullmatch(f"hoogste temperatuur {number} grad(en|) Celsius", highest), f"highest {highest!r}")
            check(re.fullmatch(f"wind {number} meter per seconde", wind), f"wind {wind!r}")
            sentences.append(f"{weekday}, {condition}, {lowest}, {highest}, {wind}.")
        check(len({child.name for child in objects[0:15:5]}) == 3, "three different weekdays")
        description = forecast.description
        check(description == f"{place} (demo), NL. " + " ".join(sentences), f"description {description!r}")

    def labels_of(self, forecast):
        return [child.name for child in forecast if child.getRole() == pyatspi.ROLE_LABEL]

    def close(self, title):
        target = self.x_window(title)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=target, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(event)
        self.x.flush()

    def dismiss(self, caption):
        """Reads the message box with this caption and presses its OK button; returns its text."""
        box = wait_for(f"a box '{caption}'", lambda: window(self.app, re.escape(caption)))
        text = " ".join(child.name for child in descendants(box) if child.getRole() == pyatspi.ROLE_LABEL and child.name)
        press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for(f"the box '{caption}' to close", lambda: window(self.app, re.escape(caption)) is None)
        return text


def run(session):
    session.start_service()
    session.start_program()
    main = session.main

    # The main window as a screen reader reads it, the place field focused and empty.
    field = find(main, pyatspi.ROLE_TEXT, "Plaats")
    check(field.getState().contains(pyatspi.STATE_FOCUSED), "the place field has no focus at start")
    children = [(child.getRole(), child.name) for child in main]
    check(children[:2] == [(pyatspi.ROLE_LABEL, "Plaats"), (pyatspi.ROLE_TEXT, "Plaats")],
          f"the label does not come before its field: {children}")
    labelled = [target for relation in field.getRelationSet()
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    check([target.name for target in labelled] == ["Plaats"], f"the field is labelled by {labelled}")
    button = find(main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    check(button is not None, "no button 'Laat weerbericht zien'")
    session.screenshot("Velmora 2 - MVC", "main-window.png")

    # A place typed on the keyboard; Enter in the field asks nothing, Enter on the button (Tab
    # to it) asks once: the forecast window with three days.
    session.type_first_place("Utrecht")
    xdotool("key", "Return")
    time.sleep(0.5)
    check(session.answers_kept() == [], "Enter in the place field asked for a forecast")
    xdotool("key", "Tab")
    wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("key", "Return")
    session.check_forecast("Utrecht")
    requests = session.answers_kept()
    check(len(requests) == 1, f"temporary files after one request: {requests}")
    session.screenshot("Het Weer in Utrecht (demo)", "forecast-window.png")

    # An unknown place: the service's own message, then the error that ends the click.
    session.x.sync()
    xdotool("windowfocus", "--sync", str(session.x_window("Velmora 2 - MVC").id))
    session.type_place("1234")
    press(button)
    message = session.dismiss("System Error")
    check("404 Not Found: city not found" in message, f"System Error box said {message!r}")
    error = session.dismiss("Velmora 2")
    check("No document element found" in error, f"error box said {error!r}")
    check(window(session.app, "Het Weer in Utrecht \\(demo\\)") is not None, "the forecast window changed")

    # Closing the forecast window only hides it; the next forecast shows it again.
    session.close("Het Weer in Utrecht (demo)")
    wait_for("the forecast window to hide", lambda: not session.mapped("Het Weer in Utrecht (demo)"))
    xdotool("windowfocus", "--sync", str(session.x_window("Velmora 2 - MVC").id))
    session.type_place("Den Haag")
    press(button)
    wait_for("the forecast for Den Haag", lambda: window(session.app, "Het Weer in Den Haag \\(demo\\)"))

    # Closing the main window while the forecast shows ends the program with exit code 0.
    session.close("Velmora 2 - MVC")
    code = session.program.wait(timeout=15)
    check(code == 0, f"exit code {code}")

    # Again, against an answer that takes a minute: while it is on its way the main window
    # still answers a screen reader, and closing it ends the program at once, without a box.
    session.behave("slow")
    session.start_program()
    kept = len(session.answers_kept())
    field = session.type_first_place("Utrecht")
    button = find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    session.click(button)
    wait_for("the request", lambda: len(session.answers_kept()) > kept)
    time.sleep(0.5)
    check(field.queryText().getText(0, -1) == "Utrecht", "the main window does not answer during the wait")
    check([child.name for child in session.app] == ["Velmora 2 - MVC"], "a box or window opened during the wait")

    # Escape gives up on the wait: no box, no forecast, and the window takes keys again.
    xdotool("key", "Escape")
    session.type_place("Den Bosch")
    check([child.name for child in session.app] == ["Velmora 2 - MVC"], "a box or window opened after Escape")
    check(session.program.poll() is None, "the program ended at Escape")

    # Closing the main window during a wait ends the program at once.
    session.click(button)
    wait_for("the second request", lambda: len(session.answers_kept()) > kept + 1)
    session.close("Velmora 2 - MVC")
    code = session.program.wait(timeout=10)
    check(code == 0, f"exit code {code} after closing during the wait")

    # A new user without a key: the first click offers "Zonder sleutel", which gives a forecast
    # from Open-Meteo (here the demo's), credited with a link, and is kept in the settings.
    session.behave("normal")
    session.write_settings(with_key=False)
    session.start_program()
    session.type_first_place("Utrecht")
    session.click(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))
    dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"))
    explanation = " ".join(child.name for child in descendants(dialog) if child.getRole() == pyatspi.ROLE_LABEL)
    check("Zonder sleutel komt het weerbericht van Open Meteo" in explanation, f"the dialog says {explanation!r}")
    press(wait_for("the button 'Zonder sleutel'", lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Zonder sleutel")))
    session.check_forecast("Utrecht", number=r"-?\d+(,\d+)?")
    forecast = window(session.app, "Het Weer in Utrecht \\(demo\\)")
    link = find(forecast, pyatspi.ROLE_LINK, "Weergegevens van Open-Meteo")
    check(link is not None, "no credit link")
    actions = link.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check(any(name in PRESS_ACTIONS for name in names), f"the credit link cannot be pressed: {names}")
    with open(os.path.join(session.config, "velmora2.conf")) as written:
        check("ForecastSource=open-meteo\n" in written.read(), "the choice is not in the settings file")
    session.screenshot("Het Weer in Utrecht (demo)", "forecast-window-open-meteo.png")
    session.close("Velmora 2 - MVC")
    code = session.program.wait(timeout=10)
    check(code == 0, f"exit code {code}")


def run_scaled(session):
    """The forecast window on a 1280 x 800 screen scaled by 1, 1.5 and 2: at its designed
    place when that keeps it on the screen, else moved wholly onto it."""
    session.start_service()
    screen = session.x.screen()
    check((screen.width_in_pixels, screen.height_in_pixels) == (1280, 800), "not a 1280 x 800 screen")
    for scale in ("1", "1.5", "2"):
        session.start_program(environment={"QT_SCALE_FACTOR": scale})
        session.type_first_place("Utrecht")
        press(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))
        session.check_forecast("Utrecht")
        title = "Het Weer in Utrecht (demo)"
        wait_for("the forecast window mapped", lambda: session.mapped(title))
        target = session.x_window(title)
        geometry = target.get_geometry()
        origin = target.translate_coords(screen.root, 0, 0)
        x, y, width, height = -origin.x, -origin.y, geometry.width, geometry.height
        factor = float(scale)
        check(abs(width - 295 * factor) <= 1 and abs(height - 399 * factor) <= 1, f"at {scale}: size {width} x {height}")
        if scale == "1":
            check((x, y) == (760, 312), f"at 1: not at its designed place but at {x}, {y}")
        else:
            check(0 <= x and x + width <= 1280 and 0 <= y and y + height <= 800,
                  f"at {scale}: {width} x {height} at {x}, {y} is not wholly on the screen")
        session.screenshot(title, f"forecast-window-{scale}x.png")
        session.close("Velmora 2 - MVC")
        code = session.program.wait(timeout=15)
        check(code == 0, f"exit code {code}")


def run_installed(session, program):
    session.start_service(with_key=False)
    session.start_program(program, "/")
    session.type_first_place("Utrecht")
    session.click(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))

    # No key yet: the dialog asks for it, in a field that does not show it; pasted with blanks.
    dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"))
    key_field = wait_for("the key field", lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Sleutel"))
    wait_for("the key field focused", lambda: key_field.getState().contains(pyatspi.STATE_FOCUSED))
    xdotool("type", "--delay", "10", f"  {session.key.upper()} ")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    session.check_forecast("Utrecht")

    settings = os.path.join(session.config, "velmora2.conf")
    with open(settings) as written:
        check(f"ForecastApiKey={session.key}\n" in written.read(), "the key is not in the settings file")
    session.close("Velmora 2 - MVC")
    code = session.program.wait(timeout=15)
    check(code == 0, f"exit code {code}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--screenshots")
    parser.add_argument("--installed", metavar="PROGRAM")
    parser.add_argument("--scaled", action="store_true", help="the forecast window's place at 1, 1.5 and 2 times")
    arguments = parser.parse_args()
    session = Session(os.path.abspath(arguments.build), arguments.screenshots)
    try:
        if arguments.installed:
            run_installed(session, arguments.installed)
        elif arguments.scaled:
            run_scaled(session)
        else:
            run(session)
    except AssertionError:
        session.print_tree()
        raise
    finally:
        session.end()
    print("desktop session: 1 passed, 0 failed")


if __name__ == "__main__":
    sys.exit(main())
