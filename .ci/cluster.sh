#!/usr/bin/env bash
# CI, cluster stage: the Slurm array script on a one-node Slurm cluster, and the Dask script on
# a scheduler with two workers and on a local cluster, all started here on 127.0.0.1 and
# stopped by process id on exit. Each run lists a few hundred files and some bad paths; the
# listings are checked against quarvel run directly, and the failures, the re-runs, a run
# with other options and the files outside the listing tree are checked too. The runs with
# --text, which write the text of each file, are checked the same way against quarvel-text.
# Runs on its own as well (bash .ci/cluster.sh): it builds the programs when no build is there.
. "$(dirname "$0")/lib.sh"
need_packages cmake g++ slurmctld slurmd slurm-client munge python3-distributed iproute2 python3-dev

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The CI build when there is one, else the program alone in a folder of its own.
if [ -f build/CMakeCache.txt ]; then
    bin=build
else
    bin=build-cluster
    cmake -S . -B "$bin" -DQUARVEL_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$bin" -j --target quarvel quarvel-text >/dev/null
export QUARVEL=$PWD/$bin/quarvel QUARVEL_TEXT=$PWD/$bin/quarvel-text
# The Python module, for the Dask script's in-process listing.
cmake --build "$bin" -j --target quarvel_python >/dev/null
python_package=$PWD/$bin/bindings/python
[ -f "$python_package/quarvel/__init__.py" ] || fail "the Python module was not built (python3-dev missing?)"
slurm_script=$PWD/cluster/slurm/quarvel-array.sh
dask_script=$PWD/cluster/dask/quarvel_dask.py

work=$(mktemp -d)
chmod 755 "$work"   # munged refuses a socket folder that is not 755
mkdir -p "$work"/munge "$work"/ctld "$work"/d "$work"/log "$work"/out
export SLURM_CONF=$work/slurm.conf
daemons=()   # process ids, stopped in reverse order
jobs_started=()

# stop PID: asks it to end, waits up to 5 s, then ends it.
stop() {
    local i
    kill "$1" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
}
cleanup() {
    local status=$? i
    trap - EXIT
    set +e
    if [ $status -ne 0 ]; then
        tail -n 20 "$work"/log/* "$work"/out/*.out 2>/dev/null | tail -n 80 >&2
    fi
    [ ${#jobs_started[@]} -eq 0 ] || scancel "${jobs_started[@]}" 2>/dev/null
    if [ -n "${ctld_pid:-}" ] && kill -0 "$ctld_pid" 2>/dev/null; then
        scontrol shutdown >/dev/null 2>&1
        for ((i = 0; i < 50; i++)); do
            kill -0 "$ctld_pid" 2>/dev/null || kill -0 "$slurmd_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        stop "${daemons[i]}"
        wait "${daemons[i]}" 2>/dev/null
    done
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
    local limit=$1 what=$2 i
    shift 2
    for ((i = 0; i < limit * 10; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "no $what after $limit s"
}

# listening_only_on_loopback PID...: every TCP socket that these processes or their children
# listen on is bound to 127.0.0.1.
listening_only_on_loopback() {
    local pid all=() line
    for pid in "$@"; do
        all+=("$pid")
        while read -r line; do all+=("$line"); done < <(ps -o pid= --ppid "$pid")
    done
    local pattern
    pattern="pid=($(IFS='|'; echo "${all[*]}")),"
    ss -Hltnp | grep -E "$pattern" >"$work/listening" || fail "no listening socket of $*"
    if awk '$4 !~ /^127\.0\.0\.1:/' "$work/listening" | grep -q .; then
        cat "$work/listening" >&2
        fail "a daemon listens on an address other than 127.0.0.1"
    fi
}

# --- The inputs. The list is read from $tree (the submit folder): relative names, absolute
# ones, ./ and // and .. forms, one file named twice, names with blanks, a leading -, other
# bytes; bad paths on lines whose number modulo 5 is 1 or 3, so two tasks of five fail.
# $work/good gets each good path normalised by hand, $work/bad.K the failure line expected
# from the task of share K, and $work/bad-text.K that of a run with --text.
tree=$work/tree
mkdir -p "$tree/gen/d0" "$tree/gen/d1" "$tree/gen/d2" "$tree/gen/d3" "$tree/odd" "$tree/docs"
line_number=0
: >"$work/list"
: >"$work/good"
put() {   # ENTRY: one line of the list, with a bad path first when its turn has come
    local share entry normalised what reason
    while [ ${#bad_queue[@]} -gt 0 ]; do
        share=$(((line_number + 1) % 5))
        [ $share = 1 ] || [ $share = 3 ] || break
        IFS='|' read -r entry normalised what reason text_reason <<<"${bad_queue[0]}"
        printf '%s\n' "$entry" >>"$work/list"
        line_number=$((line_number + 1))
        printf 'exit 2\t%s\tERROR: %s '\''%s'\''%s\n' "$normalised" "$what" "$normalised" "${reason:+: $reason}" \
            >>"$work/bad.$share"
        printf 'exit 2\t%s\tquarvel-text: %s: %s\n' "$normalised" "$normalised" "${text_reason:-$reason}" \
            >>"$work/bad-text.$share"
        bad_queue=("${bad_queue[@]:1}")
    done
    printf '%s\n' "$1" >>"$work/list"
    line_number=$((line_number + 1))
}
good() {   # ENTRY NORMALISED
    put "$1"
    printf '%s\n' "$2" >>"$work/good"
}
# A missing folder, and a file that opens but cannot be read, must leave no mirror folder.
missing='could not open|No such file or directory'
# ENTRY|NORMALISED|WHAT|REASON[|TEXT_REASON]: quarvel's message is "ERROR: WHAT 'NORMALISED':
# REASON", quarvel-text's "quarvel-text: NORMALISED: TEXT_REASON" (REASON when not given).
bad_queue=(
    "missing.html|$tree/missing.html|$missing"
    "gen|$tree/gen|could not open|Is a directory"
    "odd/no such page.html|$tree/odd/no such page.html|$missing"
    "-missing.html|$tree/-missing.html|$missing"
    "gen/d0/../../docs/../missing-too.html|$tree/missing-too.html|$missing"
    "nonexistent/deeper/page.html|$tree/nonexistent/deeper/page.html|$missing"
    "/proc/self/mem|/proc/self/mem|could not read||Input/output error"
)
for ((i = 0; i < 300; i++)); do
    d=d$((i % 4))
    page=$tree/gen/$d/p$i.html
    printf '<!DOCTYPE html>\n<html><!-- page %d -->\r\n<p class="c%d">text %d &amp; <b>more</b>\n' \
        "$i" "$((i % 7))" "$i" >"$page"
    for ((k = 0; k < i % 5; k++)); do printf '<li>item %d</li>\n' "$k" >>"$page"; done
    [ $((i % 50)) -ne 7 ] || printf 'zero\0byte <![CDATA[ x ]]> <?pi?>' >>"$page"
    case $((i % 4)) in
        0) good "$page" "$page" ;;
        1) good "gen/$d/p$i.html" "$page" ;;
        2) good ".//gen/./$d//p$i.html" "$page" ;;
        3) good "gen/d9/../$d/../../gen/$d/p$i.html" "$page" ;;
    esac
done
put "gen/d0/p0.html"   # the first page again, under another name: one listing
put ""                 # an empty line counts for the share and is passed over
for name in "with blank.html" "-dash.html" "-" $'tab\there.html' $'cr\r.html' $'\xff\xfe byte.html' \
            'star*?[x].html' 'back\slash.html' "it's \"quoted\".html"; do
    printf '<p>%s</p>\n' "$name" >"$tree/odd/$name"
    good "odd/$name" "$tree/odd/$name"
done
printf '<top/>\n' >"$tree/-top.html"
good "-top.html" "$tree/-top.html"
good "../${tree##*/}/odd/../-top.html" "$tree/-top.html"
for page in "$PWD"/tests/data/*.html; do good "$page" "$page"; done
# Real files from the system's documentation, when it has any.
while IFS= read -r -d '' page; do
    good "$page" "$page"
done < <(find /usr/share/doc -maxdepth 2 -type f -name copyright -print0 2>/dev/null | sort -z | head -z -n 60)
while [ ${#bad_queue[@]} -gt 0 ]; do put "gen/d1/p1.html"; done
LC_ALL=C sort -u -o "$work/good" "$work/good"
cat "$work"/bad.* | LC_ALL=C sort >"$work/all-bad"
cat "$work"/bad-text.* | LC_ALL=C sort >"$work/all-bad-text"
lines=$(grep -c . "$work/list")
echo "== inputs: $lines paths in the list, $(wc -l <"$work/good") distinct files to list"

# The input tree (also the submit folder) and the clone, by name, type and size: no run may
# change them.
outside() {
    find "$tree" -printf '%p %y %s\n' | LC_ALL=C sort
    git status --porcelain --ignored
}
outside >"$work/outside.before"

# check_leftovers OUTDIR RUN: no empty folder (the mirror of a path that failed), and no
# failure file but those of RUN (a pattern).
check_leftovers() {
    local empty others
    empty=$(find "$1" -mindepth 1 -type d -empty)
    [ -z "$empty" ] || fail "empty folders left in $1: $empty"
    others=$(cd "$1" && find . -maxdepth 1 -name 'failed-*.txt' ! -name "$2" -printf '%P\n')
    [ -z "$others" ] || fail "failure files of other runs left in $1: $others"
}

# snapshot OUTDIR: each file with its inode and time, so that a rewrite shows.
snapshot() {
    (cd "$1" && find . -type f "${@:2}" -printf '%P %i %T@\n') | LC_ALL=C sort
}

# The kind of output of the runs below: listings, or (use_text) the text of each input, with
# its file suffix, the failure lines expected, and the word the scripts count them by.
use_listings() { suffix=.list bad=bad made=listed; }
use_text() { suffix=.txt bad=bad-text made=written; }
use_listings

# check_listings OUTDIR OPTION...: each good path's listing is what quarvel writes for it on
# its own (with --text, its text what quarvel-text writes), and OUTDIR holds nothing but
# those, the options file and failure files.
check_listings() {
    local out=$1 path make=("$QUARVEL" "${@:2}")
    [ "${2:-}" != --text ] || make=("$QUARVEL_TEXT")
    while IFS= read -r path; do
        "${make[@]}" "$path" >"$work/want" 2>/dev/null || fail "${make[*]} '$path' failed on its own"
        cmp -s "$work/want" "$out$path$suffix" || fail "'$out$path$suffix' is not what ${make[*]##*/} writes for '$path'"
    done <"$work/good"
    { LC_ALL=C sed "s|^/||; s|\$|$suffix|" "$work/good"; echo .quarvel-options; } | LC_ALL=C sort >"$work/files.want"
    (cd "$out" && find . -type f ! -name 'failed-*.txt' -printf '%P\n') | LC_ALL=C sort >"$work/files.got"
    diff "$work/files.want" "$work/files.got" >&2 || fail "$out holds other files than the listings"
}

# plant_stale OUTDIR: temporaries as a killed run leaves them.
plant_stale() {
    : >"$1$tree/gen/d1/.p1.html$suffix.tmp.999_4"
    : >"$1/.quarvel-options.tmp.999_4"
}
# touch_one OUTDIR: one input changed and one listing lost since the last run.
touch_one() {
    touch "$tree/gen/d2/p2.html"
    rm "$1$tree/gen/d3/p3.html$suffix"
}
# resumed BEFORE AFTER: the two listings of touch_one are new, and nothing else changed.
resumed() {
    { diff "$1" "$2" || true; } | sed -n 's/^[<>] //p' | cut -d' ' -f1 | LC_ALL=C sort -u >"$work/changed"
    printf '%s\n' "${tree#/}/gen/d2/p2.html$suffix" "${tree#/}/gen/d3/p3.html$suffix" | diff - "$work/changed" >&2 ||
        fail "a resumed run rewrote other listings than the two it had to"
}

# ---------------------------------------------------------------------------------------
echo "== Slurm: munged, slurmctld and slurmd on 127.0.0.1"
dd if=/dev/urandom of="$work/munge/munge.key" bs=128 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged -F --socket="$work/munge/munge.socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" 2>"$work/log/munged.err" &
daemons+=($!)
munge_works() { munge -n -S "$work/munge/munge.socket" | unmunge -S "$work/munge/munge.socket"; }
wait_for 10 "munge credential" munge_works

# Two free ports, as the kernel hands them out, so that another cluster on this machine
# cannot be in the way.
read -r ctld_port slurmd_port < <(/usr/bin/python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for one in s: one.bind(("127.0.0.1", 0))
print(*(one.getsockname()[1] for one in s))')
# The node as slurmd finds this machine: claiming more CPUs than it has would drain it.
node=$(slurmd -C | head -1 | sed 's/^NodeName=[^ ]*/NodeName=ci1 NodeAddr=127.0.0.1 NodeHostname=localhost/')
cat >"$SLURM_CONF" <<CONF
ClusterName=ci
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/munge.socket
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
StateSaveLocation=$work/ctld
SlurmdSpoolDir=$work/d
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
$node State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
ctld_pid=$!
daemons+=("$ctld_pid")
ctld_up() { scontrol ping | grep -q 'is UP'; }
wait_for 30 "slurmctld" ctld_up
slurmd -D -N ci1 -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
slurmd_pid=$!
daemons+=("$slurmd_pid")
node_idle() { [ "$(sinfo -h -n ci1 -o %T)" = idle ]; }
wait_for 30 "idle node" node_idle
listening_only_on_loopback "$ctld_pid" "$slurmd_pid"

# submit ARRAY WORD...: the array job submitted from the tree with these words, its task
# outputs in $work/out; sets job to its id once it has left the queue. The tasks run in /,
# so relative names must be taken from the submit folder, not the task's own.
submit() {
    local array=$1 i
    shift
    job=$(cd "$tree" && sbatch --parsable --array="$array" --chdir=/ --output="$work/out/%A_%a.out" \
        "$slurm_script" "$@") || fail "sbatch refused the job"
    jobs_started+=("$job")
    for ((i = 0; i < 1200; i++)); do
        [ -n "$(squeue -h -j "$job" 2>/dev/null)" ] || return 0
        sleep 0.1
    done
    fail "job $job still in the queue after 120 s"
}
# states JOB: "TASK STATE EXITCODE" for each array task, as slurmctld recorded them.
states() {
    scontrol -o show job "$1" |
        sed -n 's/.* ArrayTaskId=\([0-9]*\) .* JobState=\([A-Z_]*\) .* ExitCode=\([0-9:]*\) .*/\1 \2 \3/p' | sort -n
}
# Tasks 2, 5, 8, 11 and 14 are the shares 0 to 4; shares 1 and 3 hold the bad paths.
array=2-14:3
task_of_share() { echo $((2 + 3 * $1)); }
printf '%s\n' "2 COMPLETED 0:0" "5 FAILED 1:0" "8 COMPLETED 0:0" "11 FAILED 1:0" "14 COMPLETED 0:0" \
    >"$work/states.listed"

# check_slurm_run JOB: the task states, failure files and task outputs of a run with the
# bad paths, and every line of the list handled by exactly one task.
check_slurm_run() {
    local job=$1 share task sum=0
    states "$job" | diff "$work/states.listed" - >&2 || fail "job $job: task states"
    for share in 0 1 2 3 4; do
        task=$(task_of_share $share)
        if [ -f "$work/$bad.$share" ]; then
            cmp -s "$work/$bad.$share" "$slurm_out/failed-${job}_$task.txt" ||
                fail "job $job task $task: failure file differs from the bad paths of its share"
            grep -vxFf "$work/out/${job}_$task.out" "$work/$bad.$share" >&2 &&
                fail "job $job task $task: its output lacks the failures above"
        else
            [ ! -e "$slurm_out/failed-${job}_$task.txt" ] || fail "job $job task $task: a failure file"
        fi
        sum=$((sum + $(sed -n "s/.*: \\([0-9]*\\) $made, \\([0-9]*\\) up to date, \\([0-9]*\\) failed\$/\\1+\\2+\\3/p" \
            "$work/out/${job}_$task.out")))
    done
    [ "$sum" -eq "$lines" ] || fail "job $job: the tasks handled $sum paths of $lines"
    check_leftovers "$slurm_out" "failed-${job}_*.txt"
}

# check_slurm OUTDIR OTHER WORD...: the array over the list with the words, the same again,
# and a re-run after a change; then a run with the other options OTHER (one word, or none
# when empty) is refused.
check_slurm() {
    slurm_out=$1
    local other=$2 options="${*:3}"
    shift 2
    echo "-- array $array over the list: $slurm_script LIST OUTDIR $*"
    submit $array ../list "$slurm_out" "$@"
    echo "job $job:"; states "$job"
    check_slurm_run "$job"
    check_listings "$slurm_out" "$@"
    echo "-- the same array again rewrites nothing, and removes what a killed run left"
    snapshot "$slurm_out" ! -name 'failed-*' >"$work/snap.before"
    plant_stale "$slurm_out"
    submit $array ../list "$slurm_out" "$@"
    check_slurm_run "$job"
    snapshot "$slurm_out" ! -name 'failed-*' | diff "$work/snap.before" - >&2 || fail "the re-run changed listings"
    echo "-- after a change, a re-run makes only what changed"
    touch_one "$slurm_out"
    submit $array ../list "$slurm_out" "$@"
    check_slurm_run "$job"
    snapshot "$slurm_out" ! -name 'failed-*' >"$work/snap.after"
    resumed "$work/snap.before" "$work/snap.after"
    check_listings "$slurm_out" "$@"
    echo "-- other options are refused"
    snapshot "$slurm_out" >"$work/snap.before"
    submit $array ../list "$slurm_out" ${other:+"$other"}
    states "$job" | diff "$work/states.refused" - >&2 || fail "a run with other options was not refused"
    grep -q "holds listings made with the options '${options:-(none)}', not '${other:-(none)}'" "$work/out/${job}_2.out" ||
        fail "no message for the run with other options"
    snapshot "$slurm_out" | diff "$work/snap.before" - >&2 || fail "a refused run changed the listings"
}
printf '%s\n' "2 FAILED 2:0" "5 FAILED 2:0" "8 FAILED 2:0" "11 FAILED 2:0" "14 FAILED 2:0" >"$work/states.refused"

echo "== Slurm: listings"
check_slurm "$work/listings-slurm" -n
echo "== Slurm: the text of each input, --text"
use_text
check_slurm "$work/text-slurm" "" --text
use_listings

echo "== Slurm: other words and other arrays are refused"
submit 0-1 ../list "$work/listings-refused" --text -v
printf '%s\n' "0 FAILED 2:0" "1 FAILED 2:0" | diff - <(states "$job") >&2 || fail "--text was taken with -v"
grep -q -- "-v and -n are for listings, not for --text" "$work/out/${job}_0.out" || fail "no message for --text -v"
submit 0-1 ../list "$work/listings-refused" -x
printf '%s\n' "0 FAILED 2:0" "1 FAILED 2:0" | diff - <(states "$job") >&2 || fail "an option other than -v, -n and --text was taken"
grep -q "only -v, -n and --text are accepted, not '-x'" "$work/out/${job}_0.out" || fail "no message for -x"
submit 1,4,5 ../list "$work/listings-refused"
printf '%s\n' "1 FAILED 2:0" "4 FAILED 2:0" "5 FAILED 2:0" | diff - <(states "$job") >&2 ||
    fail "an array that is not evenly stepped ran"
grep -q "must be an evenly stepped range" "$work/out/${job}_4.out" || fail "no message for 1,4,5"
[ ! -e "$work/listings-refused" ] || fail "a refused run made its OUTDIR"
node_idle || fail "the node is $(sinfo -h -n ci1 -o %T) after the jobs"

# ---------------------------------------------------------------------------------------
echo "== Dask: a scheduler and two workers on 127.0.0.1"
dask scheduler --host 127.0.0.1 --port 0 --no-dashboard --dashboard-address 127.0.0.1:0 \
    --scheduler-file "$work/sched.json" >"$work/log/scheduler.log" 2>&1 &
dask_pids=($!)
daemons+=($!)
wait_for 30 "scheduler file" test -s "$work/sched.json"
for w in w1 w2; do
    dask worker --scheduler-file "$work/sched.json" --host 127.0.0.1 --nworkers 1 --nthreads 4 \
        --no-dashboard --dashboard-address 127.0.0.1:0 --local-directory "$work/$w" --name "$w" \
        >"$work/log/$w.log" 2>&1 &
    dask_pids+=($!)
    daemons+=($!)
done
/usr/bin/python3 -c 'import sys; from distributed import Client
with Client(scheduler_file=sys.argv[1], timeout=30) as c: c.wait_for_workers(2, timeout=30)' "$work/sched.json" ||
    fail "the two workers did not join"
listening_only_on_loopback "${dask_pids[@]}"

# How the Dask script is run: the environment it gets (and its local cluster's workers with
# it), and a tag for the names of its listing folders.
dask_env=(env)
dask_tag=
# dask_run OUTDIR ENGINE-WORDS -- WORDS...: the Dask script from the tree, bounded; sets
# status, and its standard error is in $work/dask.err.
dask_run() {
    local out=$1 engine=()
    shift
    while [ "$1" != -- ]; do engine+=("$1"); shift; done
    shift
    status=0
    (cd "$tree" && timeout 120 "${dask_env[@]}" "$dask_script" "${engine[@]}" gen/../../list "$out" "$@") \
        </dev/null >"$work/dask.out" 2>"$work/dask.err" || status=$?
    [ $status -ne 124 ] || fail "the Dask script ran for more than 120 s"
    [ ! -s "$work/dask.out" ] || fail "the Dask script wrote to standard output"
}
# check_dask_failures OUTDIR: exit 1, each bad path once in standard error and in one new
# failure file.
check_dask_failures() {
    [ $status -eq 1 ] || fail "the Dask script exited $status with bad paths"
    grep '^exit ' "$work/dask.err" | LC_ALL=C sort | diff "$work/all-$bad" - >&2 ||
        fail "standard error does not report the bad paths"
    local newest
    newest=$(cd "$1" && find . -name 'failed-dask-*.txt' -newer "$work/dask.stamp" -printf '%P\n')
    [ "$(printf '%s' "$newest" | grep -c .)" -eq 1 ] || fail "not one new failure file: $newest"
    LC_ALL=C sort "$1/$newest" | diff "$work/all-$bad" - >&2 || fail "$newest does not hold the bad paths"
    check_leftovers "$1" "$newest"
    grep -q "done, .* failed, .* total" "$work/dask.err" || fail "no progress line"
}
# check_dask ENGINE-WORDS -- WORDS...: the checks of the Slurm runs, for the Dask script.
check_dask() {
    local engine=() out
    while [ "$1" != -- ]; do engine+=("$1"); shift; done
    shift
    out=$work/listings-dask-${engine[0]#--}$dask_tag
    echo "-- first run: quarvel_dask.py ${engine[*]} LIST OUTDIR $*"
    touch "$work/dask.stamp"; sleep 0.01
    dask_run "$out" "${engine[@]}" -- "$@"
    cat "$work/dask.err"
    check_dask_failures "$out"
    check_listings "$out" "$@"
    echo "-- again: rewrites nothing, removes what a killed run left"
    snapshot "$out" ! -name 'failed-*' >"$work/snap.before"
    plant_stale "$out"
    sleep 1   # the failure file is named for the second
    touch "$work/dask.stamp"; sleep 0.01
    dask_run "$out" "${engine[@]}" -- "$@"
    check_dask_failures "$out"
    snapshot "$out" ! -name 'failed-*' | diff "$work/snap.before" - >&2 || fail "the re-run changed listings"
    echo "-- after a change: only what changed"
    touch_one "$out"
    dask_run "$out" "${engine[@]}" -- "$@"
    snapshot "$out" ! -name 'failed-*' >"$work/snap.after"
    resumed "$work/snap.before" "$work/snap.after"
    check_listings "$out" "$@"
    echo "-- refused: other options, other words"
    snapshot "$out" >"$work/snap.before"
    dask_run "$out" "${engine[@]}" -- -v
    [ $status -eq 2 ] && grep -q "holds listings made with the options" "$work/dask.err" ||
        fail "a run with other options was not refused (exit $status)"
    dask_run "$out" "${engine[@]}" -- -vn
    [ $status -eq 2 ] && grep -q "only -v, -n and --text are accepted" "$work/dask.err" || fail "-vn was taken"
    snapshot "$out" | diff "$work/snap.before" - >&2 || fail "a refused run changed the listings"
}

echo "== Dask: the script on the scheduler, through --scheduler-file"
check_dask --scheduler-file "$work/sched.json" -- -n -v
echo "== Dask: the script on a cluster of its own, --local 2"
check_dask --local 2 -- -n
echo "== Dask: --text on the scheduler, \$QUARVEL_TEXT set"
use_text
dask_tag=-text
check_dask --scheduler-file "$work/sched.json" -- --text
use_listings
echo "== Dask: in-process, \$QUARVEL and \$QUARVEL_TEXT unset and the module quarvel on the workers, --local 2"
dask_env=(env -u QUARVEL -u QUARVEL_TEXT PATH=/usr/bin:/bin PYTHONPATH="$python_package")
dask_tag=-in-process
check_dask --local 2 -- -n
dask_tag=-in-process-verbose
check_dask --local 2 -- -n -v
use_text
dask_tag=-in-process-text
check_dask --local 2 -- --text
use_listings
echo "== Dask: \$QUARVEL and \$QUARVEL_TEXT unset, no module: the programs from the PATH, --local 2"
dask_env=(env -u QUARVEL -u QUARVEL_TEXT PATH="$(dirname "$QUARVEL"):/usr/bin:/bin" PYTHONPATH=/nonexistent)
dask_tag=-path
check_dask --local 2 -- -n
use_text
dask_tag=-path-text
check_dask --local 2 -- --text
use_listings
dask_env=(env)
dask_tag=

echo "== nothing changed outside the listing folders"
outside | diff "$work/outside.before" - >&2 || fail "files appeared or changed outside the listing folders"
left=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'quarvel-dask-*' -newer "$work/list")
[ -z "$left" ] || fail "the local Dask cluster left its folder behind: $left"
echo "cluster stage passed"
