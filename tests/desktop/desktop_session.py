#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
"""Velmora 2 as a person meets it: the built program in a real X or Wayland session, typed into
with the keyboard, and read and pressed through the accessibility tree (AT-SPI) as a screen
reader does, against the demo forecast service on 127.0.0.1.

Run inside a session bus and an X server:
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 desktop_session.py BUILD_DIR
With --screenshots FOLDER it also saves a picture of each window (ImageMagick's import; grim).
With --installed PROGRAM it tries an installed program instead, as a new user would: started
from /, no key in the settings, the key typed into the dialog that asks for it, a forecast.
With --scaled (in an X server of 1280 x 800) it reads where the forecast window opens at 1,
1.5 and 2 times the size.
With --clock MOMENT --faketime LIBRARY the program and the demo service run with their clock set
to MOMENT (UTC, as 2028-02-29T22:59:30) by libfaketime: the same scenario on another day.
With --wayland it makes its own Wayland session instead (display_servers.Wayland: sway on its
headless backend, its own runtime folder and session bus; as root, as nobody in a user
namespace of its own) and runs the program there as a native Wayland client: the same scenario,
a new user's key typed into the dialog, and what Wayland leaves to the compositor (the windows'
id, the forecast window a transient of the main window, its focus, Escape) and the windows and
pictures at output scale 1 and 2.
"""

import argparse
import os
import pwd
import re
import secrets
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import pyatspi
from gi.repository import GLib

from display_servers import X11, Wayland, wait_for

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PRESS_ACTIONS = ("Press", "press", "click")
WEEKDAYS = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"}
# The moment the demo service serves, whatever the day the test runs on: a winter's day whose
# forecasts hold the edge cases of the spoken numbers ("1,0 graad").
SERVED_AT = "2027-01-03T15:30:00Z"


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


def spoken_temperature(which, text, number):
    """Whether `text` says the `which` ("laagste", "hoogste") temperature of the form `number`
    as the program does: "graad" for exactly 1 or -1 ("1 graad", "-1,00 graad"), else "graden"."""
    said = re.fullmatch(f"{which} temperatuur (?P<value>{number}) (?P<unit>graad|graden) Celsius", text)
    return said and (said["unit"] == "graad") == (abs(float(said["value"].replace(",", "."))) == 1)


def press(button):
    actions = button.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in PRESS_ACTIONS:
            actions.doAction(i)
            return
    raise AssertionError(f"{button.name} cannot be pressed")


class Session:
    """The program and the demo service it asks, started on `display` (X11 or Wayland)."""

    def __init__(self, build, screenshots, display=None, clock=None):
        self.build = build
        self.screenshots = screenshots
        self.clock = clock or {}
        self.folder = tempfile.TemporaryDirectory()
        self.display = display or X11()
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before the program

    def start_service(self, with_key=True):
        """Starts the demo service with a new key, in place of one started before, and writes
        settings that ask it."""
        if hasattr(self, "service"):
            self.service.kill()
            self.service.wait()
        self.key = secrets.token_hex(16)
        self.service = subprocess.Popen(
            [os.path.join(self.build, "velmora2-demo-service"), "--key", self.key, "--now", SERVED_AT],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=dict(os.environ, **self.clock))
        self.host = self.service.stdout.readline().strip()
        self.config = os.path.join(self.folder.name, "config", "velmora2")
        os.makedirs(self.config, exist_ok=True)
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

    def start_program(self, program=None, folder=None, environment=None, errors=None):
        """Starts the program (the built one unless named) in `folder`, with `environment` added
        and its standard error into the file `errors` where named."""
        temporary = os.path.join(self.folder.name, "tmp")
        os.makedirs(temporary, exist_ok=True)
        environment = dict(os.environ, **self.display.environment, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           XDG_CONFIG_HOME=os.path.join(self.folder.name, "config"),
                           XDG_STATE_HOME=os.path.join(self.folder.name, "state"),
                           XDG_CACHE_HOME=os.path.join(self.folder.name, "cache"), TMPDIR=temporary,
                           **self.clock, **(environment or {}))
        with open(errors or os.devnull, "w") as error_file:
            self.program = subprocess.Popen([program or os.path.join(self.build, "velmora2")], env=environment,
                                            cwd=folder or self.folder.name, stderr=error_file if errors else None)
        self.app = wait_for("the program in the accessibility tree",
                            lambda: application("Velmora 2", self.program.pid))
        self.main = wait_for("the main window", lambda: window(self.app, "Velmora 2 - MVC"))
        self.temporary = temporary

    def exit_code(self, timeout=60):
        """The program's exit status once it has ended; the bound is generous, for a loaded
        machine, and only ends a test whose program would not end."""
        return self.program.wait(timeout=timeout)

    def print_tree(self):
        """Prints the program's accessibility tree, for a failure's report."""
        app = getattr(self, "app", None)
        try:
            for node in ([app] + list(descendants(app))) if app else []:
                print(f"  {node.getRoleName()} {node.name!r} {node.description!r}", file=sys.stderr)
        except GLib.GError as gone:  # the program has ended
            print(f"  ({gone.message})", file=sys.stderr)

    def end(self):
        """Ends the program and the demo service, where they still run."""
        for process in ("program", "service"):
            if hasattr(self, process) and getattr(self, process).poll() is None:
                getattr(self, process).kill()

    def screenshot(self, title, file):
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            self.display.screenshot(title, os.path.join(self.screenshots, file))

    def type_first_place(self, text, keep_suggestions=False):
        """Types `text` into the place field of a program just started, and returns the field.
        The earlier places it offers are closed with Escape, as a user does who wants the text
        typed, unless `keep_suggestions`."""
        field = find(self.main, pyatspi.ROLE_TEXT, "Plaats")
        self.display.focus("Velmora 2 - MVC")
        self.display.type(text)
        wait_for(f"'{text}' typed", lambda: field.queryText().getText(0, -1) == text)
        if not keep_suggestions:
            self.close_suggestions()
        return field

    def close_suggestions(self):
        """Closes the list of earlier places the field may offer for the text typed (Qt's popup,
        which the application's tree does not list): Escape in the field closes only it, and
        comes after the keys that opened it."""
        self.display.key("Escape")

    def type_place(self, text):
        """Gives the button the focus and tabs back to the place field, which selects its text,
        and types over it."""
        button = find(self.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
        button.queryComponent().grabFocus()
        wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
        self.display.key("shift+Tab")
        self.display.type(text)
        field = find(self.main, pyatspi.ROLE_TEXT, "Plaats")
        wait_for(f"'{text}' in the place field", lambda: field.queryText().getText(0, -1) == text)
        self.close_suggestions()

    def check_forecast(self, place, number=r"-?\d+,\d\d", country="NL"):
        """Reads the forecast window of `place` as a screen reader does, day by day: the weekday,
        the condition (the picture is decorative), the lowest and highest temperature and the
        wind in Dutch words, numbers of the form `number` (a decimal comma); and the window's
        spoken content, a sentence a day without a colon, in a read-only text that has the focus
        (what a screen reader says when the window opens, and reads by say all)."""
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
            check(spoken_temperature("laagste", lowest, number), f"lowest {lowest!r}")
            check(spoken_temperature("hoogste", highest, number), f"highest {highest!r}")
            check(re.fullmatch(f"wind {number} meter per seconde", wind), f"wind {wind!r}")
            sentences.append(f"{weekday}, {condition}, {lowest}, {highest}, {wind}.")
        check(len({child.name for child in objects[0:15:5]}) == 3, "three different weekdays")
        content = wait_for("the forecast's spoken content", lambda: find(forecast, pyatspi.ROLE_TEXT))
        check(content.getState().contains(pyatspi.STATE_READ_ONLY), "the spoken content is editable")
        said = content.queryText().getText(0, -1)
        check(said == f"{place} (demo), {country}. " + " ".join(sentences), f"spoken content {said!r}")
        check(not forecast.description, f"the window describes itself besides: {forecast.description!r}")

    def labels_of(self, forecast):
        return [child.name for child in forecast if child.getRole() == pyatspi.ROLE_LABEL]

    def dismiss(self, caption):
        """Reads the message box with this caption and presses its OK button; returns its text."""
        box = wait_for(f"a box '{caption}'", lambda: window(self.app, re.escape(caption)))
        text = " ".join(child.name for child in descendants(box) if child.getRole() == pyatspi.ROLE_LABEL and child.name)
        press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for(f"the box '{caption}' to close", lambda: window(self.app, re.escape(caption)) is None)
        return text


def png_pixels(path):
    """An 8-bit RGBA PNG file's pixels (not interlaced) as RGBA rows from the top, joined."""
    with open(path, "rb") as file:
        data = file.read()
    position, packed, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack_from(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check((depth, colour, interlace) == (8, 6, 0), f"{path} is not an 8-bit RGBA PNG without interlacing")
    raw, stride, rows = zlib.decompress(packed), width * 4, []
    previous = bytes(stride)
    for row in range(height):
        kind, line = raw[row * (stride + 1)], bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, corner = previous[i], previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + nearest[2]) & 255
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def check_window_icon(session, sizes=None):
    """On X11 the main window offers the window manager its built-in icon, the program's own
    picture (colours compared premultiplied by their alpha, as Qt keeps them), and where `sizes`
    are named, exactly the icons of those sizes (square). (The built program also offers the
    larger icons of a package installed on the machine.)"""
    if not isinstance(session.display, X11):
        return
    icons = session.display.icons("Velmora 2 - MVC")
    check((32, 32) in icons, f"no 32 x 32 window icon: {sorted(icons)}")
    if sizes:
        check(sorted(icons) == [(size, size) for size in sizes], f"window icons of sizes {sorted(icons)}")
    own = png_pixels(os.path.join(SOURCE, "resources", "velmora2-32.png"))
    shown = icons[(32, 32)]
    premultiplied = lambda rgba, i: [rgba[i + c] * rgba[i + 3] // 255 for c in range(3)] + [rgba[i + 3]]
    different = [i // 4 for i in range(0, len(own), 4)
                 if any(abs(a - b) > 1 for a, b in zip(premultiplied(own, i), premultiplied(shown, i)))]
    check(not different, f"the 32 x 32 window icon differs from the program's picture at {len(different)} pixels")


def run(session):
    session.start_service()
    session.start_program()
    main = session.main
    check_window_icon(session)

    # The main window as a screen reader reads it, the place field focused and empty.
    field = find(main, pyatspi.ROLE_TEXT, "Plaats")
    # The focus comes when the window is active, which on Wayland is once the compositor says so.
    wait_for("the place field focused at start", lambda: field.getState().contains(pyatspi.STATE_FOCUSED))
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
    session.display.key("Return")
    time.sleep(0.5)
    check(session.answers_kept() == [], "Enter in the place field asked for a forecast")
    session.display.key("Tab")
    wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
    session.display.key("Return")
    session.check_forecast("Utrecht")
    requests = session.answers_kept()
    check(len(requests) == 1, f"temporary files after one request: {requests}")
    session.screenshot("Het Weer in Utrecht (demo)", "forecast-window.png")

    # An unknown place: the service's own message, then the error that ends the click.
    session.display.focus("Velmora 2 - MVC")
    session.type_place("1234")
    press(button)
    message = session.dismiss("System Error")
    check("404 Not Found: city not found" in message, f"System Error box said {message!r}")
    error = session.dismiss("Velmora 2")
    check("No document element found" in error, f"error box said {error!r}")
    check(window(session.app, "Het Weer in Utrecht \\(demo\\)") is not None, "the forecast window changed")

    # Closing the forecast window only hides it; the next forecast shows it again.
    session.display.close("Het Weer in Utrecht (demo)")
    wait_for("the forecast window to hide", lambda: not session.display.mapped("Het Weer in Utrecht (demo)"))
    session.display.focus("Velmora 2 - MVC")
    session.type_place("Den Haag")
    press(button)
    wait_for("the forecast for Den Haag", lambda: window(session.app, "Het Weer in Den Haag \\(demo\\)"))

    # Closing the main window while the forecast shows ends the program with exit code 0.
    session.display.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")

    # The next run offers the places of the stored forecasts as the user types; Down and Enter
    # take the first into the field.
    session.start_program()
    field = session.type_first_place("Ut", keep_suggestions=True)
    session.display.key("Down")
    session.display.key("Return")
    wait_for("an earlier place taken", lambda: field.queryText().getText(0, -1).startswith("Utrecht"))
    session.display.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")

    # Again, against an answer that takes a minute: while it is on its way the main window
    # still answers a screen reader, and closing it ends the program at once, without a box.
    session.behave("slow")
    session.start_program()
    kept = len(session.answers_kept())
    field = session.type_first_place("Utrecht")
    button = find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    session.display.press_at_once(button)
    wait_for("the request", lambda: len(session.answers_kept()) > kept)
    time.sleep(0.5)
    check(field.queryText().getText(0, -1) == "Utrecht", "the main window does not answer during the wait")
    check([child.name for child in session.app] == ["Velmora 2 - MVC"], "a box or window opened during the wait")

    # What is typed during the wait is dropped (Shift+Tab back to the place field, a letter);
    # Escape gives up on the wait: no box, no forecast, and the window takes keys again.
    session.display.key("shift+Tab")
    session.display.type("x")
    session.display.key("Escape")
    time.sleep(0.5)
    check(field.queryText().getText(0, -1) == "Utrecht", "what was typed during the wait reached the window")
    session.type_place("Den Bosch")
    check([child.name for child in session.app] == ["Velmora 2 - MVC"], "a box or window opened after Escape")
    check(session.program.poll() is None, "the program ended at Escape")

    # Closing the main window during a wait ends the program at once.
    session.display.press_at_once(button)
    wait_for("the second request", lambda: len(session.answers_kept()) > kept + 1)
    session.display.close("Velmora 2 - MVC")
    # Well before the minute the answer would take.
    code = session.exit_code(timeout=30)
    check(code == 0, f"exit code {code} after closing during the wait")

    # A new user without a key: the first click offers "Zonder sleutel", which gives a forecast
    # from Open-Meteo (here the demo's), credited with a link, and is kept in the settings.
    session.behave("normal")
    session.write_settings(with_key=False)
    session.start_program()
    session.type_first_place("Utrecht")
    session.display.press_at_once(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))
    dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"))
    explanation = " ".join(child.name for child in descendants(dialog) if child.getRole() == pyatspi.ROLE_LABEL)
    check("Zonder sleutel komt het weerbericht van Open Meteo" in explanation, f"the dialog says {explanation!r}")
    press(wait_for("the button 'Zonder sleutel'", lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Zonder sleutel")))
    # Utrecht is also in South Africa: the user is asked which one, and takes the first by Enter.
    choose_place(session, "Utrecht", ["Utrecht (demo), Nederland", "Utrecht (demo), KwaZulu-Natal, Zuid-Afrika"], 0)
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
    # Bergen, asked about too: the third row by the arrows; asked again, it goes there at once.
    session.display.focus("Velmora 2 - MVC")
    session.type_place("Bergen")
    session.display.key("Tab")
    session.display.key("Return")
    choose_place(session, "Bergen", ["Bergen (demo), Vestland, Noorwegen", "Bergen (demo), Noord-Holland, Nederland",
                                     "Bergen (demo), Niedersachsen, Duitsland"], 2)
    session.check_forecast("Bergen", number=r"-?\d+(,\d+)?", country="DE")
    check(os.path.exists(os.path.join(session.folder.name, "state", "velmora2", "chosen-places.json")),
          "the choice is not kept")
    session.display.focus("Velmora 2 - MVC")
    session.type_place("Utrecht")
    session.display.key("Tab")
    session.display.key("Return")
    session.check_forecast("Utrecht", number=r"-?\d+(,\d+)?")
    check(window(session.app, "Kies een plaats") is None, "asked again for a place chosen before")
    session.display.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")


def choose_place(session, name, rows, downs):
    """In the dialog that asks which place called `name` is meant: the question is the list's
    name, `rows` its rows (each said with its place in the list), the first selected and the list
    focused, the dialog within the screen; then `downs` times Down and Enter."""
    dialog = wait_for("the choice among places", lambda: window(session.app, "Kies een plaats"))
    places = wait_for("the list of places", lambda: find(dialog, pyatspi.ROLE_LIST))
    check(places.name == f"Er zijn meer plaatsen met de naam {name}. Welke bedoelt u?", f"the list's name {places.name!r}")
    shown = [item.name for item in places]
    check(shown == [f"{row}, {i + 1} van {len(rows)}" for i, row in enumerate(rows)], f"the places {shown}")
    wait_for("the list focused", lambda: places.getState().contains(pyatspi.STATE_FOCUSED))
    check(places[0].getState().contains(pyatspi.STATE_SELECTED), "the first place is not selected")
    x, y, width, height = dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(width <= 1280 and height <= 1024, f"the dialog is {width} x {height}")
    session.screenshot("Kies een plaats", f"choice-of-{name.lower()}.png")
    for _ in range(downs):
        session.display.key("Down")
    wait_for("the row chosen selected", lambda: places[downs].getState().contains(pyatspi.STATE_SELECTED))
    session.display.key("Return")
    wait_for("the choice closed", lambda: window(session.app, "Kies een plaats") is None)


def run_scaled(session):
    """The forecast window on a 1280 x 800 screen scaled by 1, 1.5 and 2: at its designed
    place when that keeps it on the screen, else moved wholly onto it."""
    session.start_service()
    screen = session.display.x.screen()
    check((screen.width_in_pixels, screen.height_in_pixels) == (1280, 800), "not a 1280 x 800 screen")
    for scale in ("1", "1.5", "2"):
        session.start_program(environment={"QT_SCALE_FACTOR": scale})
        session.type_first_place("Utrecht")
        press(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))
        session.check_forecast("Utrecht")
        title = "Het Weer in Utrecht (demo)"
        wait_for("the forecast window mapped", lambda: session.display.mapped(title))
        target = session.display.window(title)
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
        session.display.close("Velmora 2 - MVC")
        code = session.exit_code()
        check(code == 0, f"exit code {code}")


def run_new_user(session, program=None, folder=None, confirm_by_enter=False):
    """A new user without a key: the dialog asks for it, in a field that does not show it; the
    key is pasted with blanks and in capitals, confirmed with OK (or Enter); a forecast."""
    session.start_service(with_key=False)
    session.start_program(program, folder)
    if program:
        check_window_icon(session, [32, 48, 64, 128])
    session.type_first_place("Utrecht")
    session.display.press_at_once(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))

    dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"))
    key_field = wait_for("the key field", lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Sleutel"))
    wait_for("the key field focused", lambda: key_field.getState().contains(pyatspi.STATE_FOCUSED))
    session.display.type(f"  {session.key.upper()} ", delay=10)
    if confirm_by_enter:
        session.display.key("Return")
    else:
        press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    session.check_forecast("Utrecht")

    settings = os.path.join(session.config, "velmora2.conf")
    with open(settings) as written:
        check(f"ForecastApiKey={session.key}\n" in written.read(), "the key is not in the settings file")
    session.display.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")


def transient_parents(log):
    """The (window title, parent title) pairs of the xdg_toplevel.set_parent requests in a
    client's WAYLAND_DEBUG log (libwayland writes an object as interface@id, from 1.23 on as
    interface#id)."""
    titles, waiting, pairs = {}, {}, []
    for line in log.splitlines():
        if made := re.search(r"get_toplevel\(new id xdg_toplevel[@#](\d+)\)", line):
            titles.pop(made[1], None)
        elif titled := re.search(r'-> xdg_toplevel[@#](\d+)\.set_title\("(.*)"\)', line):
            titles[titled[1]] = titled[2]
            if titled[1] in waiting:
                pairs.append((titled[2], waiting.pop(titled[1])))
        elif parented := re.search(r"-> xdg_toplevel[@#](\d+)\.set_parent\(xdg_toplevel[@#](\d+)\)", line):
            parent = titles.get(parented[2])
            if parented[1] in titles:
                pairs.append((titles[parented[1]], parent))
            else:
                waiting[parented[1]] = parent
    return pairs


def run_wayland_windows(session):
    """What Wayland leaves to the compositor: the windows carry the desktop entry's id; the
    forecast window is a transient of the main window; it has the focus when it shows, and
    again when a new forecast comes while it shows (it asks for activation); Escape hides it."""
    wayland = session.display
    session.start_service()
    log = os.path.join(session.folder.name, "wayland.log")
    session.start_program(environment={"WAYLAND_DEBUG": "client"}, errors=log)
    session.type_first_place("Utrecht")
    button = find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    session.display.key("Tab")
    wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))
    session.display.key("Return")
    session.check_forecast("Utrecht")
    title = "Het Weer in Utrecht (demo)"
    wait_for("the forecast window focused when it shows", lambda: wayland.focused(title))
    forecast = window(session.app, re.escape(title))
    wait_for("the forecast window active", lambda: forecast.getState().contains(pyatspi.STATE_ACTIVE))
    ids = {view["name"]: view["app_id"] for view in wayland.views()}
    check(ids == {"Velmora 2 - MVC": "nl.velmora.Velmora2", title: "nl.velmora.Velmora2"}, f"windows and ids {ids}")

    wayland.focus("Velmora 2 - MVC")
    session.type_place("Den Haag")
    session.display.key("Tab")
    session.display.key("Return")
    title = "Het Weer in Den Haag (demo)"
    wait_for("the forecast window focused when it shows again", lambda: wayland.focused(title))

    session.display.key("Escape")
    wait_for("the forecast window hidden by Escape", lambda: not wayland.mapped(title))
    wait_for("the main window focused again", lambda: wayland.focused("Velmora 2 - MVC"))
    wayland.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")
    with open(log, errors="replace") as written:
        parents = set(transient_parents(written.read()))
    check(("Het Weer in Utrecht (demo)", "Velmora 2 - MVC") in parents,
          f"the forecast window is not a transient of the main window: {parents}")


# The condition pictures' places in the forecast window, and the windows' sizes, in the
# desktop's units, as the window descriptions give them.
PICTURE_PLACES = [(24, 32), (24, 144), (24, 264)]
PICTURE_SIZE = (100, 80)
WINDOW_SIZES = {"Velmora 2 - MVC": (527, 174), "Het Weer in Utrecht (demo)": (295, 399)}


def bitmap_rows(path):
    """A 24-bit BMP file's pixels as RGB rows from the top, joined."""
    with open(path, "rb") as file:
        data = file.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    check(bits == 24, f"{path} has {bits} bits a pixel")
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in range(abs(height)):
        stored = row if height < 0 else abs(height) - 1 - row
        bgr = data[offset + stored * stride:offset + stored * stride + width * 3]
        rgb = bytearray(bgr)
        rgb[0::3], rgb[2::3] = bgr[2::3], bgr[0::3]
        rows.append(bytes(rgb))
    return b"".join(rows)


def run_wayland_scaled(session, scale):
    """At output scale `scale` the windows have their designed size in the desktop's units, and
    each condition picture on the screen is, pixel for pixel, one of the program's pictures made
    for that scale (the @2x copies at 2)."""
    wayland = session.display
    wayland.set_scale(scale)
    folder = os.path.join(session.build, "WeatherIconsBMP")
    pictures = {bitmap_rows(os.path.join(folder, name)): name for name in os.listdir(folder)
                if name.endswith(".bmp") and ("@2x" in name) == (scale == 2)}
    session.start_service()
    session.start_program()
    session.type_first_place("Utrecht")
    press(find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien"))
    session.check_forecast("Utrecht")
    title = "Het Weer in Utrecht (demo)"
    wait_for("the forecast window shown", lambda: wayland.focused(title))
    wide, high = PICTURE_SIZE[0] * scale, PICTURE_SIZE[1] * scale

    def unknown_pictures():
        """The places on the output whose picture is none of the pictures for that scale."""
        left, top, _, _ = wayland.content(title)
        width, _, pixels = wayland.output_pixels()
        unknown = []
        for x, y in PICTURE_PLACES:
            x, y = (left + x) * scale, (top + y) * scale
            rows = (pixels[((y + row) * width + x) * 3:((y + row) * width + x + wide) * 3] for row in range(high))
            if b"".join(rows) not in pictures:
                unknown.append((x, y))
        return unknown

    # The window's first frames reach the output, at the place the compositor gives it, when the
    # compositor draws them: until then a place may still show the desktop, so the pictures are
    # waited for.
    try:
        wait_for(f"at {scale}: the pictures for that scale on the output", lambda: not unknown_pictures())
    except AssertionError:
        raise AssertionError(f"at {scale}: the pictures at {unknown_pictures()} are none of the pictures "
                             "for that scale") from None
    for name, size in WINDOW_SIZES.items():
        check(wayland.content(name)[2:] == size, f"at {scale}: {name} is {wayland.content(name)[2:]}, not {size}")
    session.screenshot(title, f"wayland-forecast-window-{scale}x.png")
    wayland.close("Velmora 2 - MVC")
    code = session.exit_code()
    check(code == 0, f"exit code {code}")


def run_wayland(session):
    """The scenario of the X session and a new user's key, then what Wayland decides otherwise."""
    run(session)
    run_new_user(session, confirm_by_enter=True)
    run_wayland_windows(session)
    for scale in (1, 2):
        run_wayland_scaled(session, scale)


def faked_clock(moment, library):
    """The environment that sets a process's clock to `moment` (UTC), running on from there, by
    libfaketime; waits and time-outs keep the real clock. None without a moment."""
    if not moment:
        return None
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), library]))
    # AddressSanitizer, where the program has it, is then not the first library loaded.
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return {"LD_PRELOAD": preload, "FAKETIME": "@" + moment.replace("T", " "), "TZ": "UTC",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1", "ASAN_OPTIONS": sanitizer}


def in_a_wayland_session_of_its_own():
    """Runs this script again with its own runtime folder and session bus, where it starts its
    own sway. Sway refuses to run as root: as root, the script runs as the user nobody in a user
    namespace of its own, which makes no user on the system (nobody, as the session bus needs
    a user the system knows, and every Debian system knows nobody); where no user namespace can
    be made it is skipped (77) with the reason."""
    command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]]
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        as_user = ["unshare", "--user", f"--map-user={nobody.pw_uid}", f"--map-group={nobody.pw_gid}"]
        probe = subprocess.run([*as_user, "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"desktop session on Wayland: skipped: sway does not run as root, and no user namespace "
                  f"can be made here: {probe.stderr.strip()}")
            return 77
        command = as_user + command
    runtime = tempfile.mkdtemp(prefix="velmora2-wayland-")
    try:
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        environment.update(XDG_RUNTIME_DIR=runtime, VELMORA2_WAYLAND_SESSION=runtime)
        return subprocess.run(command, env=environment).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--screenshots")
    parser.add_argument("--installed", metavar="PROGRAM")
    parser.add_argument("--scaled", action="store_true", help="the forecast window's place at 1, 1.5 and 2 times")
    parser.add_argument("--wayland", action="store_true", help="in a sway of its own, as a native Wayland client")
    parser.add_argument("--clock", metavar="MOMENT", help="the program's and the service's clock, in UTC")
    parser.add_argument("--faketime", metavar="LIBRARY", help="libfaketime, which sets that clock")
    arguments = parser.parse_args()
    if bool(arguments.clock) != bool(arguments.faketime):
        parser.error("--clock and --faketime go together")
    own_session = os.environ.get("VELMORA2_WAYLAND_SESSION")
    if arguments.wayland and (not own_session or own_session != os.environ.get("XDG_RUNTIME_DIR")):
        return in_a_wayland_session_of_its_own()
    build = os.path.abspath(arguments.build)
    folder = tempfile.TemporaryDirectory()
    display = Wayland(folder.name) if arguments.wayland else None
    try:
        session = Session(build, arguments.screenshots, display, faked_clock(arguments.clock, arguments.faketime))
    except BaseException:
        if display:
            display.end()
        raise
    try:
        if arguments.installed:
            run_new_user(session, arguments.installed, "/")
        elif arguments.scaled:
            run_scaled(session)
        elif arguments.wayland:
            run_wayland(session)
        else:
            run(session)
    except AssertionError:
        session.print_tree()
        raise
    finally:
        session.end()
        if display:
            display.end()
    print("desktop session: 1 passed, 0 failed")


if __name__ == "__main__":
    sys.exit(main())
