#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares two quarvel binaries byte for byte: standard output, standard error and exit status
# in all four layouts ("", -n, -v, -n -v), over the benchmark corpus (bench/make_corpus.sh),
# every adversarial file, generated inputs at each read, window and batch boundary, and with
# the output into a file and from a pipe into a pipe.
#
#   bench/compare_builds.sh OLD/quarvel NEW/quarvel [CORPUS_DIR]
#
# Prints one line per difference and a count at the end; exits 1 when anything differs.
set -euo pipefail
old=$1
new=$2
here=$(cd "$(dirname "$0")" && pwd)
corpus=${3:-${QUARVEL_CORPUS:-$here/../corpus}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differences=0
compared=0

# Boundary inputs: a simple token, a cut one, a comment and a CR LF line end placed so that
# they straddle each place where a read, a window or a batch of the lister ends.
python3 - "$work/edges" <<'PY'
import os, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
pieces = [b"<a href='x'>", b"text\n", b"<!-- c > d\n -->", b"\r\n", b"<b>\r", b"x" * 5000,
          b"<t " + b"abcdefghi " * 400 + b">", b"<!--#echo -->", b"\0", b"<p>"]
for i, piece in enumerate(pieces):
    for edge in (63, 64, 127, 128, 255, 4095, 4096, 65535, 65536, 262143, 262144, 1 << 20):
        for shift in (-2, -1, 0, 1):
            lead = max(edge + shift - len(piece) // 2, 0)
            body = (b"<i>y</i>\n" * (lead // 9 + 1))[:lead] + piece + b"<z>tail\n" * 8
            with open(os.path.join(out, f"p{i}-{edge}{shift:+d}"), "wb") as f:
                f.write(body)
PY

run_pair() {  # run_pair NAME MODE FILE OPTIONS...
    local name=$1 mode=$2 file=$3
    shift 3
    local b
    for b in old new; do
        local bin
        bin=$([ "$b" = old ] && echo "$old" || echo "$new")
        case $mode in
        stdout) set +e; "$bin" "$@" "$file" >"$work/$b.out" 2>"$work/$b.err"; echo $? >"$work/$b.rc"; set -e ;;
        file) set +e; "$bin" "$@" "$file" "$work/$b.file" >"$work/$b.out" 2>"$work/$b.err"; echo $? >"$work/$b.rc"; set -e
              cat "$work/$b.file" >>"$work/$b.out" ;;
        pipe) set +e; cat "$file" | "$bin" "$@" - | cat >"$work/$b.out" 2>"$work/$b.err"; echo "${PIPESTATUS[1]}" >"$work/$b.rc"; set -e ;;
        esac
    done
    compared=$((compared + 1))
    local what
    for what in out err rc; do
        if ! cmp -s "$work/old.$what" "$work/new.$what"; then
            echo "DIFFERS ($what): $name $mode $*"
            differences=$((differences + 1))
        fi
    done
}

files=("$corpus/html.html" "$corpus/xml.xml" "$corpus"/adversarial/* "$work"/edges/*)
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    for opts in "" "-n" "-v" "-n -v"; do
        # shellcheck disable=SC2086
        run_pair "$(basename "$f")" stdout "$f" $opts
    done
done
for f in "$corpus/html.html" "$corpus/xml.xml" "$corpus/adversarial/open_comment.html"; do
    for opts in "" "-n -v"; do
        # shellcheck disable=SC2086
        run_pair "$(basename "$f")" file "$f" $opts
        # shellcheck disable=SC2086
        run_pair "$(basename "$f")" pipe "$f" $opts
    done
done
echo "$compared runs compared, $differences differences"
[ "$differences" -eq 0 ]
