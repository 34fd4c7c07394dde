# SPDX-License-Identifier: MIT
# Every example session in the README and in the documents it sends users to for the rules
# and the join: a block of "$ COMMAND" lines, each followed by the lines it prints (standard
# output and error together). Each command runs in a folder of its own per document, which
# holds a copy of samples/, with quarvel, quarvel-join, quarvel-attrs and quarvel-text on the PATH; its output must be the
# lines shown. "$ cat NAME" of a file that is not there yet shows the input an example is
# about: the file is made from the lines shown.
src=${QUARVEL_SOURCE_DIR:?set QUARVEL_SOURCE_DIR to the source tree}

if ! skip_on_windows "the documents' examples (their shell sessions are POSIX ones)"; then
# The programs on the PATH run as launch runs them: through the emulator, each run with a log
# file of its own on descriptor 200 when the emulator keeps logs (valgrind).
mkdir bin
for program in quarvel quarvel-join quarvel-attrs quarvel-text; do
    {
        echo '#!/usr/bin/env bash'
        [ -z "${QUARVEL_EMULATOR_LOGS:-}" ] || echo "exec 200>\"$QUARVEL_EMULATOR_LOGS/run.\$\$.log\""
        echo "exec ${QUARVEL_EMULATOR} \"$(dirname "$QUARVEL")/$program\" \"\$@\""
    } >"bin/$program"
    chmod +x "bin/$program"
done
export PATH=$PWD/bin:$PATH LC_ALL=C

# sessions DOCUMENT FOLDER: writes each command of DOCUMENT's sessions as FOLDER/N.cmd, the
# lines it shows as FOLDER/N.out and where it stands as FOLDER/N.at. Fences may be indented
# (inside a list); the indentation is taken off.
sessions() {
    awk -v dir="$2" -v doc="${1#"$src"/}" '
        function flush() { if (cmd != "") { close(out); } cmd = "" }
        !fenced && /^ *```(console)?$/ { fenced = 1; first = 1; match($0, /^ */); indent = RLENGTH; next }
        !fenced && /^ *```/ { skipping = 1; fenced = 1; next }
        fenced && /^ *```$/ { flush(); fenced = 0; skipping = 0; session = 0; next }
        fenced && !skipping {
            line = substr($0, indent + 1)
            if (first) { first = 0; session = (line ~ /^\$ /) }
            if (!session) next
            if (line ~ /^\$ /) {
                flush(); n++
                cmd = substr(line, 3); out = dir "/" sprintf("%03d", n) ".out"
                printf "%s\n", cmd > (dir "/" sprintf("%03d", n) ".cmd"); close(dir "/" sprintf("%03d", n) ".cmd")
                printf "%s:%d\n", doc, NR > (dir "/" sprintf("%03d", n) ".at"); close(dir "/" sprintf("%03d", n) ".at")
                printf "" > out
            } else {
                print line > out
            }
        }' "$1"
}

total=0
for document in "$src/README.md" "$src/doc/rules.md" "$src/doc/join.md"; do
    name=$(basename "$document" .md)
    mkdir -p "sessions.$name" "run.$name"
    cp -R "$src/samples" "run.$name/samples"
    sessions "$document" "sessions.$name"
    count=0
    for cmd_file in "sessions.$name"/*.cmd; do
        [ -e "$cmd_file" ] || continue
        count=$((count + 1))
        step=${cmd_file%.cmd}
        command=$(<"$cmd_file")
        if [[ $command =~ ^cat\ ([^ ]+)$ ]] && [ ! -e "run.$name/${BASH_REMATCH[1]}" ]; then
            cp "$step.out" "run.$name/${BASH_REMATCH[1]}"
            continue
        fi
        (cd "run.$name" && bash -c "$command") >"$step.got" 2>&1 </dev/null || true
        if ! cmp -s "$step.out" "$step.got"; then
            fail "$(<"$step.at"): '\$ $command' prints other lines than the document shows:"
            diff "$step.out" "$step.got" | head -20 >&2
        fi
    done
    [ "$count" -gt 0 ] || fail "no example sessions found in $document"
    total=$((total + count))
done
echo "$total commands of the documents run"
fi
