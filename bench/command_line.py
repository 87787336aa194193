#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
"""The forecast on the command line as a whole process, against curl fetching the same answers
from the same demo service, side by side in rounds: `velmora2 --print Utrecht` with a key (the
daily forecast) against curl fetching that answer, and `velmora2 --print Breda` without one
(Open-Meteo's place search, then its forecast) against curl fetching both. Beside them the floor
of any command line on the program's core: download_alone, QtCore started and the core's download
fetching the same answers, nothing else. Prints medians of wall time and CPU (user and system)
and their ratios to curl, each the median of the rounds' ratios.

    command_line.py BUILD_BENCH_DIR [ROUNDS]
"""

import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

KEY = "0123456789abcdef0123456789abcdef"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_once(command, environment):
    """Wall time and CPU seconds of one run, which must end with status 0."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{command} ended with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    port = free_port()
    service = subprocess.Popen([os.path.join(build, "velmora2-demo-service"), "--port", str(port), "--key", KEY],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise SystemExit("the demo service did not start")
                time.sleep(0.05)
        host = f"http://127.0.0.1:{port}"
        search = f"{host}/v1/search?name=Breda&count=10&language=nl&format=json"
        # (The coordinates as the search writes them, which the program sends on as written.)
        found = urllib.request.urlopen(search).read().decode()
        latitude = re.search(r'"latitude":\s*([-0-9.eE]+)', found)[1]
        longitude = re.search(r'"longitude":\s*([-0-9.eE]+)', found)[1]
        cases = {
            "with a key": ("Utrecht", f"[General]\nForecastHost=127.0.0.1:{port}\nForecastApiKey={KEY}\n"
                                      "ForecastSource=daily\n",
                           [f"{host}/data/2.5/forecast/daily?q=Utrecht&mode=xml&units=metric&cnt=3&lang=nl&APPID={KEY}"]),
            "without a key": ("Breda", f"[General]\nForecastSource=open-meteo\nGeocodingHost=127.0.0.1:{port}\n"
                                       f"OpenMeteoHost=127.0.0.1:{port}\n",
                              [search,
                               f"{host}/v1/forecast?latitude={latitude}&longitude={longitude}&daily=weather_code,"
                               "temperature_2m_max,temperature_2m_min,wind_speed_10m_max&wind_speed_unit=ms"
                               "&timezone=auto&forecast_days=7"]),
        }
        for name, (place, settings, urls) in cases.items():
            with tempfile.TemporaryDirectory() as home:
                os.makedirs(os.path.join(home, "velmora2"))
                with open(os.path.join(home, "velmora2", "velmora2.conf"), "w") as file:
                    file.write(settings)
                environment = {key: value for key, value in os.environ.items()
                               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
                environment.update(XDG_CONFIG_HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                                   XDG_STATE_HOME=os.path.join(home, "state"), TMPDIR=home)
                program = [os.path.join(build, "velmora2"), "--print", place]
                curl = ["curl", "-sf"] + [part for url in urls for part in ("-o", "/dev/null", url)]
                floor = [os.path.join(build, "bench", "download_alone")] + urls
                run_once(program, environment)  # (the store made, the files in the cache)
                ours, least, theirs = [], [], []
                for _ in range(rounds):
                    ours.append(run_once(program, environment))
                    least.append(run_once(floor, environment))
                    theirs.append(run_once(curl, environment))

                def figures(what, runs):
                    wall = statistics.median(a[0] / b[0] for a, b in zip(runs, theirs))
                    cpu = statistics.median(a[1] / b[1] for a, b in zip(runs, theirs))
                    return (f"{what} {statistics.median(r[0] for r in runs) * 1000:.1f} ms wall, "
                            f"{statistics.median(r[1] for r in runs) * 1000:.1f} ms CPU, ratios to curl: "
                            f"wall {wall:.2f}, CPU {cpu:.2f}")

                print(f"{name}: curl {statistics.median(t[0] for t in theirs) * 1000:.1f} ms wall, "
                      f"{statistics.median(t[1] for t in theirs) * 1000:.1f} ms CPU\n"
                      f"  {figures('velmora2 --print', ours)} (goals: at most 1.2 and 2)\n"
                      f"  {figures('the floor, the core downloading alone:', least)}")
    finally:
        service.terminate()
        service.wait()


if __name__ == "__main__":
    main()
