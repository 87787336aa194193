#!/bin/sh
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# Started where there is no display, the program says so in one line and ends with status 1:
# with no display named at all, and with one named that nobody serves.
program="$1"
failed=0
check() {
  name="$1"; shift
  said=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1)
  status=$?
  if [ "$status" -eq 1 ] && [ "$said" = "no display: run Velmora 2 in a desktop session" ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name: status $status, said:"
    echo "$said"
    failed=1
  fi
}
check "no display named" env -u DISPLAY
check "a display nobody serves" env DISPLAY=:97531
exit $failed
