#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# Runs a test program in a mount namespace of its own, where /etc/resolv.conf names a name
# server on 127.0.0.2 that the test program itself starts and that never answers. Nothing
# leaves the machine. Needs root (unshare, mount); without it the test is skipped (exit 77).
set -euo pipefail
[ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null || { echo "skipped: needs root and unshare"; exit 77; }
# A chroot whose / is no mount point, or a container without the right, cannot make one.
refused=$(unshare -m true 2>&1) || { echo "skipped: no mount namespace can be made here: $refused"; exit 77; }
resolv=$(mktemp)
trap 'rm -f "$resolv"' EXIT
printf 'nameserver 127.0.0.2\noptions timeout:5 attempts:3\n' >"$resolv"
unshare -m sh -c 'mount --bind "$1" /etc/resolv.conf && shift && exec "$@"' sh "$resolv" "$@"
