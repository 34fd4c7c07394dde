#!/bin/bash
# SPDX-License-Identifier: MIT
#SBATCH --job-name=quarvel
# quarvel-array.sh - a Slurm batch script: each task of a job array lists its share of the
# files named in LIST with quarvel, into a tree of listings under OUTDIR; or, with --text,
# writes the text of each with quarvel-text.
#
#   sbatch --array=A-B[:S] [sbatch options] quarvel-array.sh LIST OUTDIR [-v] [-n]
#   sbatch --array=A-B[:S] [sbatch options] quarvel-array.sh LIST OUTDIR --text
#
# LIST names one input a line; a name may hold any byte but LF, and empty lines are passed
# over. Relative names (in LIST, and LIST and OUTDIR themselves) are taken from the folder
# the job was submitted from. Task i of the N tasks (i counted from 0 along A, A+S, ...)
# takes the lines whose number, counted from 1, modulo N is i.
#
# Each input is made absolute and normalised without following links ('.' and '..' taken
# away, repeated slashes folded) and listed into OUTDIR/<that path>.list, written first as
# .NAME.list.tmp.JOB_TASK in the same folder and renamed into place only when quarvel
# exits 0. With --text, the text that quarvel-text writes for the input goes to
# OUTDIR/<that path>.txt in the same way, through .NAME.txt.tmp.JOB_TASK. A listing (or text)
# newer than its input is kept, so submitting the same array again resumes it; temporaries
# of earlier jobs are removed on the way. The options of the first run (--text among them)
# are kept in OUTDIR/.quarvel-options, and a run with other options is refused.
#
# A path that fails is reported as "exit STATUS<TAB>PATH<TAB>quarvel's message" on standard
# error (the task's output) and in OUTDIR/failed-JOB_TASK.txt, and the task then ends with
# status 1. Status 2 means the run was refused and no listing was touched. The failure files
# tell of the latest job only: a task that has gone through its share removes those of other
# jobs (and of Dask runs), since this job tries their paths again. Copy them away to keep
# them. No mirror folder is left behind for a path that failed: one is made only for an
# input that can be read and is no folder, and those still empty after a failure are removed.
#
# The program is $QUARVEL if set (sbatch passes the submitting shell's environment on),
# else quarvel on the PATH; with --text, $QUARVEL_TEXT if set, else quarvel-text on the PATH.
set -u -o pipefail
shopt -s nullglob

me=quarvel-array.sh
usage="usage: sbatch --array=A-B[:S] $me LIST OUTDIR [-v] [-n | --text]"
refuse() {
    printf '%s: %s\n' "$me" "$*" >&2
    exit 2
}

# normalise PATH: sets REPLY to PATH made absolute from $base, with '.', '..' and repeated
# slashes taken away by name alone, so that a link is never read. '..' at the root stays there.
normalise() {
    local rest=$1/ part
    local -a parts=()
    [[ $1 == /* ]] || rest=$base/$rest
    while [ -n "$rest" ]; do
        part=${rest%%/*}
        rest=${rest#*/}
        case $part in
            '' | .) ;;
            ..) [ ${#parts[@]} -eq 0 ] || unset 'parts[-1]' ;;
            *) parts+=("$part") ;;
        esac
    done
    local IFS=/
    REPLY=/${parts[*]}
}

# --- The words: -v, -n and --text anywhere, '--' ends them, then exactly LIST and OUTDIR.
# Nothing is touched before they are all read.
verbose='' numbered='' text='' done_with_options='' names=()
for word in "$@"; do
    if [ -z "$done_with_options" ]; then
        case $word in
            -v) verbose=-v; continue ;;
            -n) numbered=-n; continue ;;
            --text) text=--text; continue ;;
            --) done_with_options=1; continue ;;
            -?*) refuse "only -v, -n and --text are accepted, not '$word' ($usage)" ;;
        esac
    fi
    names+=("$word")
done
[ ${#names[@]} -eq 2 ] || refuse "$usage"
[ -z "$text" ] || [ -z "$verbose$numbered" ] || refuse "-v and -n are for listings, not for --text ($usage)"
quarvel_options=()
[ -z "$verbose" ] || quarvel_options+=(-v)
[ -z "$numbered" ] || quarvel_options+=(-n)
options="${quarvel_options[*]}"
# What each input gets: a listing, or its text.
suffix=.list made=listed
[ -z "$text" ] || { options=--text suffix=.txt made=written; }

# --- This task's share. Outside an array the job (or a run by hand) takes every line.
is_count() { [[ $1 =~ ^[0-9]+$ ]]; }
if [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    id=$SLURM_ARRAY_TASK_ID min=${SLURM_ARRAY_TASK_MIN:-} max=${SLURM_ARRAY_TASK_MAX:-}
    step=${SLURM_ARRAY_TASK_STEP:-} tasks=${SLURM_ARRAY_TASK_COUNT:-}
    # Slurm gives a list such as 1,4,5 a step of 1, so its first, last and count do not
    # agree; only A-B[:S] (or a list without gaps) gives every index from 0 to N-1 a task.
    if ! { is_count "$id" && is_count "$min" && is_count "$max" && is_count "$step" &&
           is_count "$tasks"; } || ((step == 0 || (id - min) % step != 0 ||
                                     min + (tasks - 1) * step != max)); then
        refuse "the array must be an evenly stepped range A-B[:S]," \
               "not task ${id} of min ${min} max ${max} step ${step:-none} count ${tasks}"
    fi
    index=$(((id - min) / step))
    job=$SLURM_ARRAY_JOB_ID task=$id
else
    index=0 tasks=1 task=0 job=${SLURM_JOB_ID:-local-$$}
fi
base=${SLURM_SUBMIT_DIR:-$(pwd -P)}

if [ -z "$text" ]; then
    program=${QUARVEL:-quarvel} program_variable=QUARVEL
else
    program=${QUARVEL_TEXT:-quarvel-text} program_variable=QUARVEL_TEXT
fi
[[ $program != */* || $program == /* ]] || program=$base/$program
command -v -- "$program" >/dev/null ||
    refuse "cannot run '$program': put ${program##*/} on the PATH or name it in $program_variable"

normalise "${names[0]}"
list=$REPLY
if [ ! -f "$list" ] || [ ! -r "$list" ]; then
    refuse "cannot read the list '$list'"
fi
normalise "${names[1]}"
outdir=$REPLY

# --- The temporaries of other runs are removed; those of the other tasks of this job may
# be in use. A task started again (requeued) has the same job and task, and its own go too.
temporary_name='^\..+\.(list|txt)\.tmp\.([A-Za-z0-9-]+)_([0-9]+)$'
own_temporary='^\.quarvel-(options|messages)\.tmp\.([A-Za-z0-9-]+)_([0-9]+)$'
sweep() {   # FOLDER PATTERN: the pattern's last two groups are the job and the task
    local file n
    for file in "$1"/.*.tmp.*; do
        [[ ${file##*/} =~ $2 ]] || continue
        n=${#BASH_REMATCH[@]}
        if [ "${BASH_REMATCH[n - 2]}" != "$job" ] || [ "${BASH_REMATCH[n - 1]}" = "$task" ]; then
            rm -f -- "$file"
        fi
    done
}

# --- The options of the first run are kept. Tasks start together, so the file is written
# aside and linked into place: one link wins, and every task then reads the same file.
mkdir -p -- "$outdir" || refuse "cannot make the folder '$outdir'"
sweep "$outdir" "$own_temporary"
options_file=$outdir/.quarvel-options
if [ ! -e "$options_file" ]; then
    aside=$outdir/.quarvel-options.tmp.${job}_$task
    printf '%s\n' "$options" >"$aside" && ln -- "$aside" "$options_file" 2>/dev/null
    rm -f -- "$aside"
fi
kept=''
[ -r "$options_file" ] || refuse "cannot read '$options_file'"
IFS= read -r kept <"$options_file"
[ "$kept" = "$options" ] ||
    refuse "'$outdir' holds listings made with the options '${kept:-(none)}', not '${options:-(none)}':" \
           "run with those, or give a new OUTDIR"

failure_file=$outdir/failed-${job}_$task.txt
rm -f -- "$failure_file"
failed=0
report() {   # STATUS PATH MESSAGE
    local line
    line=$(printf 'exit %s\t%s\t%s' "$1" "$2" "${3//$'\n'/ }")
    printf '%s\n' "$line" >&2
    printf '%s\n' "$line" >>"$failure_file"
    failed=$((failed + 1))
}

# quarvel's standard error goes to a file, read only when it is not empty: a command
# substitution would cost one more process per path.
messages=$outdir/.quarvel-messages.tmp.${job}_$task
# A task cut off (scancel, time limit) takes the file it was writing with it.
temporary=''
trap 'rm -f -- "$messages" ${temporary:+"$temporary"}; exit 143' TERM INT HUP

# remove_empty_folders FOLDER: FOLDER and the folders above it inside OUTDIR, as long as they
# are empty, so that a path that failed leaves no mirror of itself. A folder that another
# task has just written into is not empty and stays.
remove_empty_folders() {
    local folder=$1
    while [[ $folder == "$outdir"/* ]] && rmdir -- "$folder" 2>/dev/null; do
        folder=${folder%/*}
    done
}

# run_text OUTPUT: quarvel-text's text of $input into OUTPUT, its messages into $messages.
run_text() {
    "$program" "$input" 2>"$messages" >"$1" </dev/null
}

# --- The share, one path at a time.
declare -A folders_seen
listed=0 skipped=0
while IFS= read -r line; do
    normalise "$line"
    input=$REPLY
    listing=$outdir$input$suffix
    folder=${listing%/*}
    # quarvel opens the input before it creates the output, so an input that cannot be read
    # fails without the folder, and none is made for it.
    if [ ! -r "$input" ] || [ -d "$input" ]; then
        :
    elif [ -z "${folders_seen[$folder]+set}" ]; then
        folders_seen[$folder]=1
        # A folder that cannot be made shows as quarvel's "could not create" below.
        mkdir -p -- "$folder" 2>/dev/null && sweep "$folder" "$temporary_name"
    elif [ ! -d "$folder" ]; then
        mkdir -p -- "$folder" 2>/dev/null   # emptied and removed after a path that failed
    fi
    if [ -e "$input" ] && [ -f "$listing" ] && [ "$listing" -nt "$input" ]; then
        skipped=$((skipped + 1))
        continue
    fi
    temporary=$folder/.${listing##*/}.tmp.${job}_$task
    if [ -z "$text" ]; then
        "$program" "${quarvel_options[@]}" "$input" "$temporary" 2>"$messages" >/dev/null </dev/null
    else
        # quarvel-text writes to its standard output, which the shell opens first. Without
        # the folder (an input that could not be read), it tells of the input with nothing
        # written; should the input have become readable since, the folder is made after all.
        { [ -d "$folder" ] || { run_text /dev/null && mkdir -p -- "$folder" 2>"$messages"; }; } &&
            run_text "$temporary"
    fi
    status=$?
    message=''
    [ ! -s "$messages" ] || message=$(<"$messages")
    if [ $status -eq 0 ]; then
        [ -z "$message" ] || printf '%s\n' "$message" >&2   # reports that fail nothing
        mv -f -T -- "$temporary" "$listing" 2>"$messages" && { listed=$((listed + 1)); continue; }
        status=$?
        message=$(<"$messages")
    fi
    rm -f -- "$temporary"
    remove_empty_folders "$folder"
    report "$status" "$input" "$message"
done < <(LC_ALL=C awk -v n="$tasks" -v i="$index" 'NR % n == i && $0 != ""' "$list")
temporary=''
rm -f -- "$messages"
# This task's share has been tried again, so the failures that earlier jobs reported are out
# of date; this job's own tasks write theirs.
for file in "$outdir"/failed-*.txt; do
    [[ ${file##*/} == "failed-${job}_"* ]] || rm -f -- "$file"
done

printf '%s: job %s task %s (share %s of %s): %s %s, %s up to date, %s failed\n' \
    "$me" "$job" "$task" "$index" "$tasks" "$listed" "$made" "$skipped" "$failed"
if [ $failed -gt 0 ]; then
    printf '%s: the failed paths are in %s\n' "$me" "$failure_file"
    exit 1
fi
exit 0
