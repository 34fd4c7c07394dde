#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run_case.sh CASE QUARVEL DATA [EMULATOR...] - runs one end-to-end case in a fresh folder.
# Without EMULATOR words, a QUARVEL_EMULATOR from the environment is kept: that is how the
# cases run under valgrind (.ci/valgrind.sh).
set -eu
case_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export QUARVEL=$2 DATA=$3
shift 3
if [ $# -gt 0 ]; then
    export QUARVEL_EMULATOR="$*"
else
    export QUARVEL_EMULATOR="${QUARVEL_EMULATOR:-}"
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=lib.sh
. "$here/lib.sh"
. "$case_file"
finish
