#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# Every file of the project says its licence, as the REUSE tool reads it: the files git tracks
# (not what a run left in the work tree), or in a tree without git (a release check's copy) every
# file but what building and testing make. They are linted in a copy of their own, so that the tool sees
# nothing else.
set -euo pipefail
source=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cd "$source"
if [ -d .git ]; then
  git ls-files -z
else
  find . \( -path './build*' -o -path ./Testing -o -name __pycache__ \) -prune -o -type f -print0
fi | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then cp --parents -- "$file" "$copy/"; fi
done
cd "$copy"
reuse lint
