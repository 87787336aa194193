#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
"""Velmora 2 heard through a real screen reader: Debian's Orca, its speech going through
Speech Dispatcher into a file instead of a synthesizer, the program driven from the keyboard
only, as a blind user would.

    screen_reader.py BUILD_DIR

The user's own screen reader is left alone. The test runs its own Orca, without --replace (which
in Orca 43 kills every Orca of the same user), in a session of its own (D-Bus, runtime folder,
X display) and in a process namespace of its own (unshare --pid --mount-proc, as root or in a
user namespace), where Orca does not see another Orca and so starts beside one. It signals no
process it did not start. Beforehand it starts a bystander, an Orca in a session and a process
namespace of its own, standing for the developer's, and checks that it is still alive
afterwards; an Orca of the developer's own, outside any namespace, may run beside both. Where no process namespace can be made, it says why and is skipped (77).

The test runs as a blind user's desktop does: a window manager (openbox) gives the windows the
focus, and another assistive tool listens to every key beside Orca. What is heard, on the paths a
user takes to the key dialog:
- a key in the settings that is not usable: the dialog opens, and its name, its explanation and
  the problem are each said once, without the settings file's path or colons, in under a third
  of what the previous release said (1,918 characters);
- a new user, no key: a wrong key typed and Enter: the first thing said, within 2 seconds, is
  what is wrong (after the word for a notification at most), without the dialog read out
  again; flat review finds the problem line; "where am I" says it within some 5 seconds of
  speech;
- a well-formed key that the service refuses: the reason of each of the two boxes that follow
  is heard, once; then the dialog, opened again, says that the key was refused;
- on all of them, not one character of a typed key; then, when the right key opens the
  forecast window, its three days without a key press, its numbers with a decimal comma,
  without "¤", "mps" or a colon; say all reads them again;
- during a wait Orca still hears its keys ("where am I" answers), and Escape, which gives the
  wait up, is announced;
- without a key, the choice among places of one name, each place once; then the place field
  offers the places of earlier forecasts as the user types, and Down says the first, once.
Waits are bounded by what is heard (Orca quiet, a text arrived), and generous: only the 2
seconds to the reason are strict, as they are what the user meets.
"""

import argparse
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

from desktop_session import Session, check, find, wait_for, window

# Speech Dispatcher with one output module, which appends each text it is asked to say to a
# file: exactly what a synthesizer would get, after Speech Dispatcher's own handling of
# punctuation and symbols (as Debian configures it). Its audio goes to ALSA's null device.
SPEECHD_CONF = """\
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
LanguageDefaultModule "nl" "file"
LanguageDefaultModule "en" "file"
DefaultLanguage "nl"
DefaultPunctuationMode "some"
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
SymbolsPreprocFile "orca-chars.dic"
AudioOutputMethod "alsa"
AudioALSADevice "null"
LogLevel 3
"""
MODULE_CONF = """\
GenericExecuteSynth "echo \\'$DATA\\' >> {file}"
GenericLanguage "nl" "nl" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "nl" "MALE1" "nl"
AddVoice "en" "MALE1" "en"
"""

# What the previous release said from the dialog's opening to the key field, for a stored key
# that is not usable.
PREVIOUS_OPENING = 1918
# Generous bounds for a slow, loaded machine; the user's 2 seconds stay strict.
QUIET_TIMEOUT = 90
HEARD_TIMEOUT = 120
REASON_SECONDS = 2.0


def orca_version():
    """The major version of the Orca installed (43 on Debian 12, 48 on Debian 13)."""
    said = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    found = re.search(r"(\d+)\.\d+", said)
    return int(found[1]) if found else 0


ORCA_VERSION = orca_version() if shutil.which("orca") else 0


class Listener:
    """Speech Dispatcher writing speech to a file, and an Orca of this session speaking through
    it. Needs the session's runtime folder, bus and display in the environment."""

    def __init__(self, folder):
        self.folder = folder
        self.spoken = os.path.join(folder, "speech.txt")
        open(self.spoken, "w").close()
        config = os.path.join(folder, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        with open(os.path.join(config, "modules", "file.conf"), "w") as conf:
            conf.write(MODULE_CONF.format(file=self.spoken))
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speechd.sock")
        self.speechd = subprocess.Popen(
            ["speech-dispatcher", "-s", "-t", "0", "-C", config, "-c", "unix_socket", "-S", socket,
             "-L", folder, "-P", os.path.join(folder, "speechd.pid")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("Speech Dispatcher's socket", lambda: os.path.exists(socket), 30)
        self.debug = os.path.join(folder, "orca.log")
        prefs = os.path.join(folder, "orca")
        os.makedirs(prefs)
        self.orca = subprocess.Popen(
            ["orca", "-u", prefs, "--debug-file", self.debug],
            env=dict(os.environ, SPEECHD_ADDRESS=f"unix_socket:{socket}", GTK_A11Y="none"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Orca greets the user when it is ready.
        wait_for("Orca's greeting", lambda: self.heard(), HEARD_TIMEOUT)

    def heard(self):
        """Every text Speech Dispatcher was asked to say so far, one a line."""
        with open(self.spoken, encoding="utf-8", errors="replace") as spoken:
            return spoken.read()

    def wait_quiet(self, seconds=1.5):
        """Waits until Orca has said nothing new for `seconds`, as a listener waits for the end of
        what is being said before typing."""
        def quiet():
            before = self.mark()
            time.sleep(seconds)
            return self.mark() == before
        wait_for("Orca to finish speaking", quiet, QUIET_TIMEOUT)

    def heard_since(self, mark):
        return self.heard()[mark:]

    def mark(self):
        return len(self.heard())

    def stop(self):
        for process in (self.orca, self.speechd):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()


def press_enter(session, listener):
    """Enter as a person presses it: down, held until Orca says something (its echo of the key,
    or what the key did) or for 0.3 s, then up. Pressed and let go in one instant, as xdotool's
    key does, the key's echo races what the key opens, and on a loaded machine interrupts it."""
    mark = listener.mark()
    session.display.key_down("Return")
    try:
        wait_for("Orca to answer Enter", lambda: listener.heard_since(mark), 0.3)
    except AssertionError:
        pass  # held for 0.3 s, as a slow finger holds it
    finally:
        session.display.key_up("Return")


def flat_review(session, listener):
    """What Orca's flat review says from the top of the window down, line by line."""
    listener.wait_quiet()
    mark = listener.mark()
    session.display.key("KP_Insert+KP_Home")
    for _ in range(16):
        session.display.key("KP_Prior")
        time.sleep(0.3)
    listener.wait_quiet()
    return listener.heard_since(mark)


def run(session, listener):
    def focused(node):
        return node.getState().contains(pyatspi.STATE_FOCUSED)

    def open_dialog():
        """Enter on the focused button; the key dialog, once its field has the focus and Orca has
        said what it says when it opens."""
        mark = listener.mark()
        press_enter(session, listener)
        dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"),
                            HEARD_TIMEOUT)
        field = wait_for("the key field", lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Sleutel"),
                           HEARD_TIMEOUT)
        wait_for("the key field focused", lambda: focused(field), HEARD_TIMEOUT)
        listener.wait_quiet()
        return dialog, listener.heard_since(mark)

    session.start_service(with_key=False)
    settings = os.path.join(session.config, "velmora2.conf")
    with open(settings, "a") as file:
        file.write('ForecastApiKey="not a key"\n')
    session.start_program()
    session.type_first_place("Utrecht")
    session.display.key("Tab")
    button = find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    wait_for("the button focused", lambda: focused(button), HEARD_TIMEOUT)
    listener.wait_quiet()

    # 1. The stored key is not usable: the dialog opens saying so, and each thing is said once.
    dialog, opened = open_dialog()
    print(f"heard when the dialog opened for an unusable stored key ({len(opened)} characters): {opened!r}")
    for once in ("Sleutel voor de weerdienst", "haalt het weerbericht", "is geen bruikbare sleutel"):
        check(opened.count(once) == 1, f"{once!r} heard {opened.count(once)} times: {opened!r}")
    for noise in ("velmora2", "slash", "colon", "dubbele punt", ":"):
        check(noise not in opened, f"{noise!r} heard when the dialog opened: {opened!r}")
    check(len(opened) * 3 < PREVIOUS_OPENING,
          f"{len(opened)} characters heard when the dialog opened, not under a third of {PREVIOUS_OPENING}")
    reviewed = flat_review(session, listener)
    check("is geen bruikbare sleutel" in reviewed, f"flat review does not find the problem: {reviewed!r}")
    session.display.key("Escape")
    wait_for("the dialog closed", lambda: window(session.app, "Sleutel voor de weerdienst") is None,
               HEARD_TIMEOUT)

    # 2. A new user, no key: a wrong key and Enter. The reason is the first thing said, at once,
    #    and the dialog is not read out again; nothing of what was typed is said.
    session.write_settings(with_key=False)
    session.display.focus("Velmora 2 - MVC")
    place = find(session.main, pyatspi.ROLE_TEXT, "Plaats")
    wait_for("the main window focused", lambda: focused(button) or focused(place), HEARD_TIMEOUT)
    if not focused(button):
        session.display.key("Tab")
    wait_for("the button focused again", lambda: focused(button), HEARD_TIMEOUT)
    listener.wait_quiet()
    dialog, _ = open_dialog()
    mark = listener.mark()
    wrong = "qwxz" * 8  # of a key's length, as a key pasted from the wrong place is
    session.display.type(wrong, delay=120)
    listener.wait_quiet()
    typed = listener.heard_since(mark)
    mark = listener.mark()
    pressed = time.monotonic()
    press_enter(session, listener)
    problem = "Dit is geen bruikbare sleutel"
    wait_for("the reason heard", lambda: problem in listener.heard_since(mark), HEARD_TIMEOUT)
    after = time.monotonic() - pressed
    listener.wait_quiet()
    said = listener.heard_since(mark)
    print(f"heard {after:.2f} s after a wrong key and Enter: {said!r}")
    # Before it at most the role of what says it (Orca 47 says that apart).
    before = said[:said.index(problem)]
    check(re.fullmatch(r"\s*((notification|melding)\.?\s*)?", before),
          f"the first thing heard after Enter is not the reason: {said!r}")
    check(after <= REASON_SECONDS, f"the reason came {after:.2f} s after Enter")
    check("Sleutel voor de weerdienst" not in said and "haalt het weerbericht" not in said,
          f"the dialog was read again after Enter: {said!r}")
    reviewed = flat_review(session, listener)
    check(problem in reviewed, f"flat review does not find the problem line: {reviewed!r}")
    # "Where am I" in the field says the reason soon: at most some 5 seconds of speech (about 75
    # characters) before it, not the mask spelled bullet by bullet.
    mark = listener.mark()
    session.display.key("KP_Enter")
    wait_for("the reason heard at 'where am I'", lambda: problem in listener.heard_since(mark), HEARD_TIMEOUT)
    listener.wait_quiet()
    said = listener.heard_since(mark)
    print(f"heard at 'where am I' after a wrong key (Orca {ORCA_VERSION}): {said!r}")
    before = said[:said.index(problem)]
    check(len(before) <= 75, f"{len(before)} characters before the reason at 'where am I': {said!r}")

    # 3. A well-formed key that the service refuses: the dialog closes, the box that says so is
    #    heard, its reason once; OK, and the box that follows is heard too; back in the main
    #    window, the button opens the dialog again, saying that the key was refused.
    refused = secrets.token_hex(16)
    mark = listener.mark()
    session.display.key("ctrl+a")
    session.display.type(refused, delay=120)
    listener.wait_quiet()
    typed += listener.heard_since(mark)
    for title, reason in (("System Error", "The forecast service refused the key"),
                          ("Velmora 2", "XML document")):
        mark = listener.mark()
        press_enter(session, listener)
        wait_for(f"the box {title!r}", lambda: window(session.app, title), HEARD_TIMEOUT)
        wait_for(f"the reason of the box {title!r} heard", lambda: reason in listener.heard_since(mark),
                 HEARD_TIMEOUT)
        listener.wait_quiet()
        said = listener.heard_since(mark)
        print(f"heard when the box {title!r} opened: {said!r}")
        check(said.count(reason) == 1, f"the reason of the box {title!r} heard {said.count(reason)} times: {said!r}")
    press_enter(session, listener)
    wait_for("the boxes closed", lambda: window(session.app, "Velmora 2") is None, HEARD_TIMEOUT)
    wait_for("the button focused after the boxes", lambda: focused(button), HEARD_TIMEOUT)
    listener.wait_quiet()
    dialog, opened = open_dialog()
    print(f"heard when the dialog opened for a refused key: {opened!r}")
    check(opened.count("geweigerd") == 1, f"the refusal heard {opened.count('geweigerd')} times: {opened!r}")

    # The right key: still nothing of it heard; then the forecast window opens and its three
    # days are heard, once.
    mark = listener.mark()
    session.display.type(session.key, delay=120)
    listener.wait_quiet()
    typed += listener.heard_since(mark)
    mark = listener.mark()
    press_enter(session, listener)
    forecast = wait_for("the forecast window", lambda: window(session.app, r"Het Weer in Utrecht \(demo\)"),
                          HEARD_TIMEOUT)
    content = wait_for("the forecast's spoken content", lambda: find(forecast, pyatspi.ROLE_TEXT), HEARD_TIMEOUT)
    check(content.queryText().getText(0, -1), "the forecast window has no spoken content")
    wait_for("the forecast's description heard, three days",
               lambda: listener.heard_since(mark).count("meter per seconde") >= 3, HEARD_TIMEOUT)
    listener.wait_quiet()
    opened = listener.heard_since(mark)
    check(opened.count("meter per seconde") == 3, f"the forecast not heard once when it opened: {opened!r}")

    # Nothing of either key, not even a single character echoed.
    # (Orca 47 says a mask for each character typed into a password field: that is no
    # character of the key.)
    check(not [line for line in typed.splitlines() if len(line.strip()) == 1 and line.strip().isalnum()],
          f"typed characters were spoken: {typed!r}")
    heard = listener.heard().lower()
    for piece in [wrong] + [key[i:i + 4] for key in (refused, session.key) for i in range(0, 32, 4)]:
        check(piece not in heard, f"part of a typed key was spoken: {piece!r}")
    # The forecast in Dutch words: numbers with a decimal comma, no symbols or colons.
    check(re.search(r"\d+,\d+ graden Celsius", opened), f"no decimal comma heard: {opened!r}")
    for noise in ("¤", "mps", ":", "dubbele punt", "colon", "punt "):
        check(noise not in opened, f"{noise!r} heard when the forecast opened: {opened!r}")
    print(f"heard when the forecast window opened: {opened!r}")
    # Say all (KP_Plus) reads the three days again.
    mark = listener.mark()
    session.display.key("KP_Add")
    wait_for("say all reading the three days",
             lambda: listener.heard_since(mark).count("meter per seconde") >= 3, HEARD_TIMEOUT)
    listener.wait_quiet()
    print(f"heard by say all: {listener.heard_since(mark)!r}")

    # 4. During a wait Orca still gets its keys: "where am I" (KP_Enter) answers; Escape gives
    #    up on the wait, and that is said.
    session.behave("slow")
    kept = len(session.answers_kept())
    session.display.focus("Velmora 2 - MVC")
    wait_for("the main window focused", lambda: focused(button) or focused(place), HEARD_TIMEOUT)
    if not focused(button):
        session.display.key("Tab")
    wait_for("the button focused for the wait", lambda: focused(button), HEARD_TIMEOUT)
    listener.wait_quiet()
    press_enter(session, listener)
    wait_for("the request", lambda: len(session.answers_kept()) > kept, HEARD_TIMEOUT)
    listener.wait_quiet()
    mark = listener.mark()
    session.display.key("KP_Enter")
    wait_for("'where am I' answered during the wait", lambda: listener.heard_since(mark).strip(), HEARD_TIMEOUT)
    listener.wait_quiet()
    print(f"heard at 'where am I' during the wait: {listener.heard_since(mark)!r}")
    mark = listener.mark()
    session.display.key("Escape")
    wait_for("Escape during the wait announced",
             lambda: "Weerbericht opvragen afgebroken" in listener.heard_since(mark), HEARD_TIMEOUT)

    # 5. Without a key, a name that three places carry: the choice opens saying the dialog, the
    #    question and the selected place with its position, each once; each arrow says the next
    #    place once; Enter gives its forecast.
    session.behave("normal")
    session.write_settings(with_key=False)
    with open(settings, "a") as file:
        file.write("ForecastSource=open-meteo\n")
    session.display.focus("Velmora 2 - MVC")
    wait_for("the main window focused", lambda: focused(button) or focused(place), HEARD_TIMEOUT)
    session.type_place("Bergen")
    session.display.key("Tab")
    wait_for("the button focused for Bergen", lambda: focused(button), HEARD_TIMEOUT)
    listener.wait_quiet()
    mark = listener.mark()
    press_enter(session, listener)
    dialog = wait_for("the choice among places", lambda: window(session.app, "Kies een plaats"), HEARD_TIMEOUT)
    places = wait_for("the list of places", lambda: find(dialog, pyatspi.ROLE_LIST), HEARD_TIMEOUT)
    wait_for("the list focused", lambda: focused(places), HEARD_TIMEOUT)
    # (Orca reads the demo's parentheses and a hyphen out: the rest of each row is compared.)
    first, second = "Vestland, Noorwegen, 1 van 3", "Holland, Nederland, 2 van 3"
    wait_for("the first place heard", lambda: first in listener.heard_since(mark), HEARD_TIMEOUT)
    listener.wait_quiet()
    opened = listener.heard_since(mark)
    print(f"heard when the choice among places opened: {opened!r}")
    spoken = " ".join(opened.split())  # (the speech comes a sentence a line)
    for once in ("Kies een plaats", "Er zijn meer plaatsen met de naam Bergen. Welke bedoelt u?", first):
        check(spoken.count(once) == 1, f"{once!r} heard {spoken.count(once)} times: {opened!r}")
    mark = listener.mark()
    session.display.key("Down")
    wait_for("the next place heard", lambda: second in listener.heard_since(mark), HEARD_TIMEOUT)
    listener.wait_quiet()
    moved = " ".join(listener.heard_since(mark).split())
    print(f"heard at Down: {moved!r}")
    check(moved.count(second) == 1 and first not in moved and "Kies een plaats" not in moved,
          f"Down did not say the next place once, alone: {moved!r}")
    mark = listener.mark()
    press_enter(session, listener)
    wait_for("the forecast of the place chosen", lambda: "NL." in listener.heard_since(mark) or
             listener.heard_since(mark).count("meter per seconde") >= 3, HEARD_TIMEOUT)
    listener.wait_quiet()

    # 6. The places of the forecasts shown before, offered as the user types: Down says the
    #    first of them, the place chosen above by its narrowed name.
    session.display.focus("Velmora 2 - MVC")
    wait_for("the main window focused", lambda: focused(button) or focused(place), HEARD_TIMEOUT)
    if not focused(place):
        session.display.key("shift+Tab")
    wait_for("the place field focused", lambda: focused(place), HEARD_TIMEOUT)
    session.display.key("ctrl+a")
    session.display.type("Ber", delay=120)
    wait_for("'Ber' typed", lambda: place.queryText().getText(0, -1) == "Ber", HEARD_TIMEOUT)
    listener.wait_quiet()
    mark = listener.mark()
    session.display.key("Down")
    wait_for("the earlier place heard", lambda: "Holland" in listener.heard_since(mark), HEARD_TIMEOUT)
    listener.wait_quiet()
    offered = " ".join(listener.heard_since(mark).split())
    print(f"heard at Down among the earlier places (Orca {ORCA_VERSION}): {offered!r}")
    check(offered.count("Noord") == 1, f"the earlier place not heard once: {offered!r}")


def key_listener(ready):
    """Another assistive tool beside Orca: an AT-SPI client that listens to every key, with any
    modifiers, synchronously (the registry waits for its answer to each key, as it waits for
    Orca's), and consumes none. Makes the file `ready` once it listens."""
    pyatspi.Registry.registerKeystrokeListener(lambda event: False, mask=list(pyatspi.allModifiers()),
                                               synchronous=True, preemptive=False)
    open(ready, "w").close()
    pyatspi.Registry.start()
    return 0


def inside(build):
    """The test itself, in its own process namespace, session bus and X server: there, as on a
    desktop, a window manager (openbox) gives windows the focus, and another assistive tool
    listens to the keys beside Orca."""
    helpers = [subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    session = Session(os.path.abspath(build), None)
    listener = None
    try:
        wait_for("the window manager", session.display.managed, HEARD_TIMEOUT)
        ready = os.path.join(session.folder.name, "keys.ready")
        helpers.append(subprocess.Popen([sys.executable, os.path.abspath(__file__), "--key-listener", ready]))
        wait_for("the other key listener", lambda: os.path.exists(ready), HEARD_TIMEOUT)
        listener = Listener(session.folder.name)
        run(session, listener)
    except Exception:
        if listener:
            print("What was heard:\n" + listener.heard(), file=sys.stderr)
        session.print_tree()
        raise
    finally:
        session.end()
        if listener:
            listener.stop()
        for helper in helpers:
            helper.kill()
            helper.wait()
    return 0


def bystander(folder):
    """An Orca in a session of its own, standing for the user's: makes the file "orca.ready" in
    `folder` once it speaks, then lives until its standard input closes; the exit status says
    whether that Orca was still running then (0) or had ended (3)."""
    listener = Listener(folder)
    open(os.path.join(folder, "orca.ready"), "w").close()
    sys.stdin.read()
    running = listener.orca.poll() is None
    listener.stop()
    return 0 if running else 3


def namespace_command():
    """How to start a process in a process namespace of its own here, or None and why not."""
    tried = []
    for command in (["unshare", "--pid", "--mount-proc", "--fork"],
                    ["unshare", "--user", "--map-root-user", "--pid", "--mount-proc", "--fork"]):
        probe = subprocess.run(command + ["true"], capture_output=True, text=True)
        if probe.returncode == 0:
            return command, None
        tried.append(probe.stderr.strip() or f"status {probe.returncode}")
    return None, "; ".join(tried)


def session_command(runtime):
    """A session of its own: a runtime folder, a D-Bus session and an X server."""
    return ["env", f"XDG_RUNTIME_DIR={runtime}", "dbus-run-session", "--",
            "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]


def outside(build):
    for program in ("orca", "speech-dispatcher", "unshare", "xvfb-run", "dbus-run-session", "openbox"):
        if shutil.which(program) is None:
            print(f"screen reader: skipped: {program} is not installed")
            return 77
    unshare, why = namespace_command()
    if unshare is None:
        print(f"screen reader: skipped: no process namespace can be made here ({why})")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        runtimes = [os.path.join(folder, name) for name in ("bystander-runtime", "runtime")]
        for runtime in runtimes:
            os.mkdir(runtime, 0o700)
        others = os.path.join(folder, "bystander")
        os.mkdir(others)
        script = os.path.abspath(__file__)
        # Each Orca in a process namespace of its own, the bystander's too: Orca refuses to start
        # where it sees another of the same user, as the developer's own may be. When a
        # namespace's first process ends, the kernel ends all that is left in it.
        other = subprocess.Popen(unshare + session_command(runtimes[0]) + [sys.executable, script, "--bystander",
                                                                           others], stdin=subprocess.PIPE)
        try:
            ready = os.path.join(others, "orca.ready")
            wait_for("the bystander Orca", lambda: os.path.exists(ready) or other.poll() is not None, HEARD_TIMEOUT)
            if not os.path.exists(ready):
                print("screen reader: the bystander Orca did not start")
                return 1
            status = subprocess.run(unshare + session_command(runtimes[1]) + [sys.executable, script, "--inside",
                                                                              build]).returncode
        finally:
            other.stdin.close()
            try:
                bystander_status = other.wait(timeout=30)
            except subprocess.TimeoutExpired:
                other.kill()
                bystander_status = None
        if bystander_status != 0:
            print("screen reader: an Orca the test did not start has ended, or did not end when told")
            status = status or 1
    print("screen reader: 1 passed, 0 failed" if status == 0 else "screen reader: 0 passed, 1 failed")
    return status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?")
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--bystander")
    parser.add_argument("--key-listener")
    arguments = parser.parse_args()
    if arguments.key_listener:
        return key_listener(arguments.key_listener)
    if arguments.bystander:
        return bystander(arguments.bystander)
    if arguments.inside:
        return inside(arguments.build)
    return outside(arguments.build)


if __name__ == "__main__":
    sys.exit(main())
