#!/usr/bin/env bash
# run_case.sh CASE QUARVEL DATA [EMULATOR...] - runs one end-to-end case in a fresh folder.
set -eu
case_file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export QUARVEL=$2 DATA=$3
shift 3
export QUARVEL_EMULATOR="$*"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=lib.sh
. "$here/lib.sh"
. "$case_file"
finish
