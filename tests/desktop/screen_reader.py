#!/usr/bin/python3
"""Velmora 2 heard through a real screen reader: Debian's Orca, its speech going through
Speech Dispatcher into a file instead of a synthesizer, the program driven from the keyboard
only, as a blind user would.

Run inside a session bus and an X server of its own, with a runtime folder of its own:
    XDG_RUNTIME_DIR=DIR dbus-run-session -- xvfb-run -a /usr/bin/python3 screen_reader.py BUILD_DIR

What is checked in what would be spoken: the problem line of the key dialog, when it opens for
an unusable stored key and after a wrong key; not one character of a typed key; the forecast
window's description when it opens, its numbers with a decimal comma; no "¤", "mps" or colon.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

import pyatspi

from desktop_session import Session, check, find, wait_for, window, xdotool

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


class Listener:
    """Speech Dispatcher writing speech to a file, and Orca speaking through it."""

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
        wait_for("Speech Dispatcher's socket", lambda: os.path.exists(socket))
        self.debug = os.path.join(folder, "orca.log")
        prefs = os.path.join(folder, "orca")
        os.makedirs(prefs)
        self.orca = subprocess.Popen(
            ["orca", "--replace", "-u", prefs, "--debug-file", self.debug],
            env=dict(os.environ, SPEECHD_ADDRESS=f"unix_socket:{socket}", GTK_A11Y="none"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Orca greets the user when it is ready.
        wait_for("Orca's greeting", lambda: self.heard(), timeout=60)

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
        wait_for("Orca to finish speaking", quiet, timeout=30)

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


def run(session, listener):
    session.start_service(with_key=False)
    settings = os.path.join(session.config, "velmora2.conf")
    with open(settings, "a") as file:
        file.write('ForecastApiKey="not a key"\n')
    session.start_program()
    session.type_first_place("Utrecht")
    xdotool("key", "Tab")
    button = find(session.main, pyatspi.ROLE_PUSH_BUTTON, "Laat weerbericht zien")
    wait_for("the button focused", lambda: button.getState().contains(pyatspi.STATE_FOCUSED))

    # The stored key is unusable: the dialog opens saying so, and that is heard at once.
    mark = listener.mark()
    xdotool("key", "Return")
    dialog = wait_for("the key dialog", lambda: window(session.app, "Sleutel voor de weerdienst"))
    unusable = "is geen bruikbare sleutel"
    wait_for("the unusable stored key heard", lambda: unusable in listener.heard_since(mark))

    # A wrong key typed, and OK (Enter): the problem is heard; nothing of what was typed is.
    key_field = wait_for("the key field", lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Sleutel"))
    wait_for("the key field focused", lambda: key_field.getState().contains(pyatspi.STATE_FOCUSED))
    listener.wait_quiet()
    mark = listener.mark()
    wrong = "qwxz"
    xdotool("type", "--delay", "120", wrong)
    time.sleep(1)
    typed = listener.heard_since(mark)
    xdotool("key", "Return")
    problem = "Dit is geen bruikbare sleutel"
    wait_for("the wrong key's problem heard", lambda: problem in listener.heard_since(mark))
    listener.wait_quiet()

    # Flat review, from the top of the dialog line by line, finds the problem line too.
    mark = listener.mark()
    xdotool("key", "KP_Insert+KP_Home")
    for _ in range(16):
        xdotool("key", "KP_Prior")
        time.sleep(0.3)
    wait_for("the problem line in flat review", lambda: problem in listener.heard_since(mark))
    listener.wait_quiet()

    # The right key typed over it: still nothing of it heard; then the forecast window opens
    # and its whole description is heard.
    mark = listener.mark()
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "120", session.key)
    time.sleep(1)
    typed += listener.heard_since(mark)
    mark = listener.mark()
    xdotool("key", "Return")
    forecast = wait_for("the forecast window", lambda: window(session.app, r"Het Weer in Utrecht \(demo\)"))
    check(forecast.description, "the forecast window has no description")
    wait_for("the forecast's description heard, three days",
             lambda: listener.heard_since(mark).count("meter per seconde") >= 3, timeout=30)
    listener.wait_quiet()
    opened = listener.heard_since(mark)

    # Nothing of either key, not even a single character echoed.
    check(not [line for line in typed.splitlines() if len(line.strip()) == 1],
          f"typed characters were spoken: {typed!r}")
    heard = listener.heard().lower()
    for piece in [wrong] + [session.key[i:i + 4] for i in range(0, 32, 4)]:
        check(piece not in heard, f"part of a typed key was spoken: {piece!r}")
    # The forecast in Dutch words: numbers with a decimal comma, no symbols or colons.
    check(re.search(r"\d+,\d+ graden Celsius", opened), f"no decimal comma heard: {opened!r}")
    for noise in ("¤", "mps", ":", "dubbele punt", "colon", "punt "):
        check(noise not in opened, f"{noise!r} heard when the forecast opened: {opened!r}")
    print(f"heard when the forecast window opened: {opened!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    arguments = parser.parse_args()
    for program in ("orca", "speech-dispatcher"):
        if shutil.which(program) is None:
            print(f"skipped: {program} is not installed")
            return 77
    session = Session(os.path.abspath(arguments.build), None)
    listener = None
    try:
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
    print("screen reader: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
