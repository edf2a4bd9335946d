#!/usr/bin/env bash
# Runs one table of halctl's end-to-end cases (tools/halctl/e2e/TABLE.sh) in a scratch folder with
# halctl on the PATH, and reports the cases that failed.
# Usage: run.sh TABLE PATH-TO-HALCTL
set -uo pipefail
here=$(realpath "$(dirname "$0")")
table=$here/$1.sh
halctl=$(realpath "$2")
captures=$(realpath "$here/../../../testdata/gps")
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder"; rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$(dirname "$halctl"):$PATH"
# shellcheck source=helper.sh
source "$here/helper.sh"
# shellcheck disable=SC1090
source "$table"
for reason in "${skipped[@]}"; do echo "$1: skipped: $reason"; done
echo "$1: $rows_run cases, $failed failed"
[[ $failed -eq 0 ]]
