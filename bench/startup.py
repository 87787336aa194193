#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
"""Start-up of the whole process: from its start to its main window shown on the X server, and
on to the process ended after the window is closed, for Velmora 2, for the least Qt Widgets
program of one window (the baseline) and for the program's two designed windows built of Qt's
widgets alone, all three built by the same CMake, started in rounds. Prints medians of time, CPU
(user and system) and peak memory, and ratios, each the median of the rounds' ratios: Velmora 2
against the baseline, the designed windows against it (what Qt itself costs for them), and
Velmora 2 against the designed windows (what the program adds to them).

Run in an X server:  xvfb-run -a /usr/bin/python3 startup.py BUILD_BENCH_DIR BUILD_DIR [RUNS]
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol


def run_once(x, command, title, environment):
    root = x.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    x.sync()
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment)
    shown = None
    while shown is None:
        event = x.next_event()
        if event.type == X.MapNotify:
            try:
                if event.window.get_wm_name() == title:
                    shown = (time.perf_counter() - start, event.window)
            except Exception:
                pass  # a window that is already gone
    seconds_to_shown, window = shown
    protocols = x.intern_atom("WM_PROTOCOLS")
    delete = x.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    x.flush()
    _, status, usage = os.wait4(process.pid, 0)
    ended = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{command[0]} ended with status {status}")
    return seconds_to_shown, ended, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def main():
    bench_dir, build_dir = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    x = display.Display()
    with tempfile.TemporaryDirectory() as config:
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=config)
        programs = {
            "velmora2": ([os.path.join(build_dir, "velmora2")], "Velmora 2 - MVC"),
            "designed windows": ([os.path.join(bench_dir, "bench", "designed_windows")], "Designed windows in Qt"),
            "minimal Qt window": ([os.path.join(bench_dir, "bench", "minimal_window")], "Minimal window"),
        }
        results = {name: [] for name in programs}
        order, shuffle = list(programs), random.Random(0).shuffle
        for _ in range(runs):
            # In turn, so that all meet the same machine, in an order drawn anew each round: a start
            # runs faster after one that left the caches warm with the same code of Qt's.
            shuffle(order)
            for name in order:
                command, title = programs[name]
                results[name].append(run_once(x, command, title, environment))
    for name, samples in results.items():
        shown = statistics.median(s[0] for s in samples) * 1000
        ended = statistics.median(s[1] for s in samples) * 1000
        peak = statistics.median(s[2] for s in samples) / 1024
        cpu = statistics.median(s[3] for s in samples) * 1000
        print(f"{name:18} start to shown {shown:7.1f} ms   start to ended {ended:7.1f} ms   CPU {cpu:6.1f} ms"
              f"   peak memory {peak:6.1f} MiB   (median of {runs})")
    # Each ratio is the median of the rounds' ratios: the two starts of one round met the machine
    # in the same state, so the ratio does not follow the machine's speed as it wanders.
    for program, baseline in (("velmora2", "minimal Qt window"), ("designed windows", "minimal Qt window"),
                              ("velmora2", "designed windows")):
        ratios = [statistics.median(p[i] / b[i] for p, b in zip(results[program], results[baseline]))
                  for i in range(4)]
        print(f"ratio {program} / {baseline}: shown {ratios[0]:.3f}, ended {ratios[1]:.3f}, "
              f"CPU {ratios[3]:.3f}, peak memory {ratios[2]:.3f}")


if __name__ == "__main__":
    main()
