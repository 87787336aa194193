#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# Every file of the project says its licence, as the REUSE tool reads it: the files git knows
# (tracked or not ignored), or in a tree without git (a release check's copy) every file but
# what building and testing make. They are linted in a copy of their own, so that the tool sees
# nothing else.
set -euo pipefail
source=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cd "$source"
if [ -d .git ]; then
  git ls-files -z --cached --others --exclude-standard
else
  find . \( -path './build*' -o -name __pycache__ \) -prune -o -type f -print0
fi | while IFS= read -r -d '' file; do
  [ -e "$file" ] && cp --parents -- "$file" "$copy/"
done
cd "$copy"
reuse lint
