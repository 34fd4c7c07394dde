#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""quarvel_dask.py - lists the files named in LIST with quarvel on a Dask cluster, into a tree
of listings under OUTDIR; or, with --text, writes the text of each as quarvel-text does.

    quarvel_dask.py (--scheduler-file F | --local W) LIST OUTDIR [-v] [-n | --text]

LIST names one input a line; a name may hold any byte but LF, and empty lines are passed over.
Relative names (in LIST, and LIST and OUTDIR themselves) are taken from the current folder.
Each input is made absolute and normalised without following links ('.' and '..' taken away,
repeated slashes folded) and listed into OUTDIR/<that path>.list, written first as
.NAME.list.tmp.JOB_TASK in the same folder and renamed into place only when quarvel exits 0.
With --text, the text that quarvel-text writes for the input goes to OUTDIR/<that path>.txt in
the same way, through .NAME.txt.tmp.JOB_TASK. A listing (or text) newer than its input is
kept, so running the same command again resumes a run; temporaries of earlier runs are removed
first. The options of the first run (--text among them) are kept in OUTDIR/.quarvel-options,
and a run with other options is refused.

--scheduler-file F joins a running scheduler; --local W starts a cluster of W worker processes
on 127.0.0.1 for this run. With $QUARVEL set, each input is listed by that program, which
the workers must find at the same place. Without it, a worker that can import the Python
module quarvel (Debian's python3-quarvel, or PYTHONPATH) lists in its own process, with the
module's list_file; one that cannot runs quarvel from the PATH. Both ways make the same
listings, temporaries and renames, and report the same failures with the same messages.
With --text, $QUARVEL_TEXT and quarvel-text take the place of $QUARVEL and quarvel, and the
module's text() that of its list_file.

A path that fails is reported as "exit STATUS<TAB>PATH<TAB>quarvel's message" on standard
error and in OUTDIR/failed-dask-<UTC time>.txt, and the run then exits 1. Exit 2 means the run
was refused and no listing was touched. The failure files tell of the latest run only: a run
that has gone through its list removes those of earlier runs (Slurm's too), whose paths it has
tried again; copy them away to keep them. No mirror folder is left behind for a path that
failed. Needs Debian's python3-distributed and nothing else.
"""
import datetime
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import time

ME = "quarvel_dask.py"
USAGE = f"usage: {ME} (--scheduler-file F | --local W) LIST OUTDIR [-v] [-n | --text]"
TEMPORARY = re.compile(rb"^\..+\.(list|txt)\.tmp\.([A-Za-z0-9-]+)_([0-9]+)$")
OWN_TEMPORARY = re.compile(rb"^\.quarvel-(options|messages)\.tmp\.[A-Za-z0-9-]+_[0-9]+$")
PROGRESS_EVERY = 5.0  # seconds between progress lines when standard error is no terminal


class Refused(Exception):
    """The run cannot start; nothing under OUTDIR has been listed."""


def parse_words(words):
    """The words after the program name, as a dict; raises Refused on anything else."""
    got = {"scheduler_file": None, "local": None, "verbose": False, "numbered": False, "text": False}
    names = []
    words = list(words)
    options_done = False
    while words:
        word = words.pop(0)
        if options_done or word == "-" or not word.startswith("-"):
            names.append(word)
        elif word == "--":
            options_done = True
        elif word == "-v":
            got["verbose"] = True
        elif word == "-n":
            got["numbered"] = True
        elif word == "--text":
            got["text"] = True
        elif word in ("-h", "--help"):
            print(__doc__, end="")
            sys.exit(0)
        elif word.split("=", 1)[0] in ("--scheduler-file", "--local"):
            key, _, value = word.partition("=")
            if not _:
                if not words:
                    raise Refused(f"{key} needs a value ({USAGE})")
                value = words.pop(0)
            got[key[2:].replace("-", "_")] = value
        else:
            raise Refused(f"only -v, -n and --text are accepted, not '{word}' ({USAGE})")
    if len(names) != 2 or (got["scheduler_file"] is None) == (got["local"] is None):
        raise Refused(USAGE)
    if got["text"] and (got["verbose"] or got["numbered"]):
        raise Refused(f"-v and -n are for listings, not for --text ({USAGE})")
    if got["local"] is not None and not re.fullmatch(r"[1-9][0-9]*", got["local"]):
        raise Refused(f"--local takes a number of workers, not '{got['local']}'")
    got["list"], got["outdir"] = (os.fsencode(name) for name in names)
    return got


def normalise(path, base):
    """PATH (bytes) made absolute from BASE, with '.', '..' and repeated slashes taken away by
    name alone, so that a link is never read."""
    path = posixpath.normpath(posixpath.join(base, path))
    return b"/" + path.lstrip(b"/")  # normpath keeps a leading '//'


def read_list(list_path, base):
    """The normalised paths of LIST, each once, in the order of their first line."""
    try:
        with open(list_path, "rb") as file:
            lines = file.read().split(b"\n")
    except OSError as error:
        raise Refused(f"cannot read the list '{os.fsdecode(list_path)}': {error.strerror}")
    return list(dict.fromkeys(normalise(line, base) for line in lines if line))


def keep_options(outdir, options, job):
    """Writes OUTDIR/.quarvel-options on a first run; raises Refused if it holds others."""
    options_file = os.path.join(outdir, b".quarvel-options")
    if not os.path.exists(options_file):
        aside = os.path.join(outdir, b".quarvel-options.tmp." + job + b"_0")
        with open(aside, "w") as file:
            file.write(options + "\n")
        try:
            os.link(aside, options_file)  # one run wins when two start at once
        except FileExistsError:
            pass
        finally:
            os.unlink(aside)
    try:
        with open(options_file) as file:
            kept = file.readline().rstrip("\n")
    except OSError as error:
        raise Refused(f"cannot read '{os.fsdecode(options_file)}': {error.strerror}")
    if kept != options:
        raise Refused(f"'{os.fsdecode(outdir)}' holds listings made with the options "
                      f"'{kept or '(none)'}', not '{options or '(none)'}': run with those, "
                      f"or give a new OUTDIR")


def sweep(folders, pattern):
    """Removes from each folder the temporaries that PATTERN matches: left by runs that were
    cut off, since this run has not started any."""
    for folder in folders:
        try:
            entries = list(os.scandir(folder))
        except OSError:
            continue
        for entry in entries:
            if pattern.match(entry.name):
                try:
                    os.unlink(entry.path)
                except FileNotFoundError:
                    pass


def list_batch(pairs, task, options, program, job, outdir):
    """Runs on a worker: lists each (input, listing) pair of bytes paths, or writes its text
    when OPTIONS are ["--text"]. Returns the counts listed and skipped, and (status, input,
    message) for every path that failed; status 0 is a listing that succeeded with a report
    on standard error (a zero byte, say). PROGRAM is the program to run, or None: then the
    module quarvel lists in this process when it can be imported here (and has text(), for
    the text), and the program from the PATH runs when it cannot."""
    import errno
    import os
    import stat
    import subprocess

    text = options == ["--text"]
    lister = None
    if program is None:
        try:
            import quarvel as lister
        except ImportError:
            pass
        if lister is None or (text and not hasattr(lister, "text")):
            lister, program = None, b"quarvel-text" if text else b"quarvel"

    def run_program(words, output):
        """Runs the program with these words, its standard output into OUTPUT (a file, or
        None to throw it away); (status, standard error)."""
        try:
            run = subprocess.run([program, *words], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 stdout=output if output is not None else subprocess.DEVNULL)
        except OSError as error:
            return 127, f"cannot run {os.fsdecode(program)}: {error.strerror}".encode()
        return run.returncode if run.returncode >= 0 else 128 - run.returncode, run.stderr

    def text_failed(name, number):
        """quarvel-text's failure for the file NAME (or its output) and an errno."""
        return 2, b"quarvel-text: %s: %s\n" % (name, os.strerror(number or errno.EIO).encode())

    def text_into(source, output):
        """The text of SOURCE into OUTPUT (a binary file, or None to throw it away) as
        quarvel-text writes it, by the program or in this process with the same messages;
        (status, message)."""
        if lister is None:
            return run_program([source], output)
        try:
            data = lister.text(os.fsdecode(source))
        except MemoryError:
            return text_failed(source, errno.ENOMEM)
        except OSError as error:
            return text_failed(source, error.errno)
        try:
            if output is not None:
                output.write(data)
                output.flush()
        except OSError as error:
            return text_failed(b"standard output", error.errno)
        return 0, b""

    def write_text(source, folder, temporary):
        """The text of SOURCE into TEMPORARY; (status, message). The program writes to its
        standard output, which is opened first; without the folder (an input that could not
        be read) it tells of the input with nothing written, and should the input have
        become readable since, the folder is made after all."""
        if not os.path.isdir(folder):
            outcome = text_into(source, None)
            if outcome[0] != 0:
                return outcome
            try:
                os.makedirs(folder, exist_ok=True)
            except OSError as error:
                return 1, f"cannot make the folder '{os.fsdecode(folder)}': {error.strerror}".encode()
        try:
            output = open(temporary, "wb")
        except OSError as error:
            return 1, f"cannot create '{os.fsdecode(temporary)}': {error.strerror}".encode()
        outcome = text_into(source, output)
        try:
            output.close()
        except OSError as error:
            if outcome[0] == 0:
                outcome = text_failed(b"standard output", error.errno)
        return outcome

    class Noted:
        """A file of a listing that notes whether reading or writing it failed, so that the
        failure gets the program's words for it."""

        def __init__(self, file):
            self.file, self.failed = file, False

        def noting(self, call, data):
            try:
                return call(data)
            except OSError:
                self.failed = True
                raise

        def readinto(self, buffer):
            return self.noting(self.file.readinto, buffer)

        def write(self, data):
            return self.noting(self.file.write, data)

    def list_here(source, temporary):
        """Lists SOURCE into TEMPORARY in this process as quarvel does: the same opens in the
        same order, the same exit status and the same messages on what would be its standard
        error. Returns (status, message)."""
        def failed(what, name, error=None):
            reason = b": " + os.strerror(error.errno).encode() if error is not None and error.errno else b""
            return 2, b"ERROR: %s '%s'%s\n" % (what.encode(), name, reason)

        try:
            source_fd = os.open(source, os.O_RDONLY | os.O_CLOEXEC)
        except OSError as error:
            return failed("could not open", source, error)
        if stat.S_ISDIR(os.fstat(source_fd).st_mode):  # read() would fail instead
            os.close(source_fd)
            return failed("could not open", source, IsADirectoryError(21, ""))
        with open(source_fd, "rb", buffering=0) as source_file:
            try:
                output_fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o666)
            except OSError as error:
                return failed("could not create", temporary, error)
            with open(output_fd, "wb", buffering=0) as output_file:
                reader, writer = Noted(source_file), Noted(output_file)
                reports = []
                try:
                    lister.list_file(reader, writer, verbose="-v" in options, numbered="-n" in options,
                                     reports=reports, name=source)
                    outcome = 0, b""
                except MemoryError:
                    outcome = 2, b"ERROR: not enough memory to read '%s'\n" % source
                except OSError:
                    outcome = failed("could not read", source) if reader.failed else \
                        failed("could not write", temporary)
                message = b"".join(os.fsencode(report) + b"\n" for report in reports) + outcome[1]
                try:
                    output_file.close()
                except OSError:
                    if outcome[0] == 0:
                        return 2, message + b"ERROR: could not close '%s'\n" % temporary
                return outcome[0], message

    listed = skipped = 0
    reports = []
    made = set()
    suffix = b".tmp." + job + b"_" + str(task).encode()
    for source, listing in pairs:
        folder, name = os.path.split(listing)
        # quarvel opens the input first: one it cannot read fails without the folder.
        readable = os.access(source, os.R_OK) and not os.path.isdir(source)
        if readable and (folder not in made or not os.path.isdir(folder)):
            made.add(folder)
            try:
                os.makedirs(folder, exist_ok=True)
            except OSError:
                pass  # shows as quarvel's "could not create"
        try:
            kept = os.stat(listing)
            if stat.S_ISREG(kept.st_mode) and kept.st_mtime_ns > os.stat(source).st_mtime_ns:
                skipped += 1
                continue
        except OSError:
            pass
        temporary = os.path.join(folder, b"." + name + suffix)
        if text:
            status, message = write_text(source, folder, temporary)
        elif lister is not None:
            status, message = list_here(source, temporary)
        else:
            status, message = run_program([*options, source, temporary], None)
        if status == 0:
            try:
                os.replace(temporary, listing)
                listed += 1
                if message:
                    reports.append((0, source, message))
                continue
            except OSError as error:
                status, message = 1, f"cannot rename into place: {error.strerror}".encode()
        try:
            os.unlink(temporary)
        except OSError:
            pass
        reports.append((status, source, message))
    return listed, skipped, reports


def remove_empty_folders(folder, outdir):
    """FOLDER and those above it inside OUTDIR, while they are empty: a path that failed
    leaves no mirror of itself behind. Done once every task has ended: a task that removed
    a folder while another was making its listing there would make that one fail too."""
    while folder.startswith(outdir + b"/"):
        try:
            os.rmdir(folder)
        except OSError:
            return
        folder = os.path.dirname(folder)


def module_imports(text):
    """Whether the Python module quarvel can be imported by this interpreter (with text(),
    when TEXT)."""
    try:
        import quarvel
    except ImportError:
        return False
    return not text or hasattr(quarvel, "text")


def report_line(status, path, message):
    """One failure as bytes: exit STATUS, TAB, the path, TAB, quarvel's message on one line."""
    message = message.rstrip(b"\n").replace(b"\n", b" ")
    return b"exit %d\t%s\t%s\n" % (status, path, message)


class Progress:
    """The line "D done, F failed, T total" on standard error: redrawn in place on a terminal,
    printed every few seconds otherwise."""

    def __init__(self, total):
        self.done = self.failed = 0
        self.total = total
        self.tty = sys.stderr.isatty()
        self.last = 0.0
        self.drawn = False

    def text(self):
        return f"{ME}: {self.done} done, {self.failed} failed, {self.total} total"

    def show(self, final=False):
        now = time.monotonic()
        if self.tty:
            sys.stderr.write("\r\033[K" + self.text() + ("\n" if final else ""))
            self.drawn = not final
        elif final or now - self.last >= PROGRESS_EVERY:
            sys.stderr.write(self.text() + "\n")
            self.last = now
        sys.stderr.flush()

    def say(self, data):
        """Bytes for standard error, written above the progress line."""
        if self.tty and self.drawn:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()
        sys.stderr.buffer.write(data)
        sys.stderr.buffer.flush()
        self.drawn = False


def batches_of(paths, outdir, suffix):
    """The (input, listing) pairs in batches: small enough that progress moves and a slow
    file holds little back, large enough that the scheduler is not the bottleneck."""
    size = max(1, min(500, len(paths) // 500))
    pairs = [(path, outdir + path + suffix) for path in paths]
    return [pairs[i:i + size] for i in range(0, len(pairs), size)]


def run(words):
    got = parse_words(words)
    variable, default = ("QUARVEL_TEXT", "quarvel-text") if got["text"] else ("QUARVEL", "quarvel")
    program = os.environ.get(variable) or default
    if "/" in program:
        program = os.path.abspath(program)
    # Without the variable the workers work in-process where the module imports; here, one
    # of the two ways must be open.
    in_process = not os.environ.get(variable) and module_imports(got["text"])
    if not in_process and shutil.which(program) is None:
        raise Refused(f"cannot run '{program}': put {default} on the PATH or name it in {variable}")
    options = [o for o, on in (("-v", got["verbose"]), ("-n", got["numbered"]), ("--text", got["text"])) if on]
    suffix = b".txt" if got["text"] else b".list"
    base = os.getcwdb()
    outdir = normalise(got["outdir"], base)
    paths = read_list(normalise(got["list"], base), base)
    try:
        from distributed import Client, LocalCluster, as_completed
    except ImportError:
        raise Refused("needs Debian's python3-distributed, run by /usr/bin/python3")

    try:
        os.makedirs(outdir, exist_ok=True)
    except OSError as error:
        raise Refused(f"cannot make the folder '{os.fsdecode(outdir)}': {error.strerror}")
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
    job = f"dask-{stamp}"
    serial = 1
    while os.path.exists(os.path.join(outdir, f"failed-{job}.txt".encode())):
        serial += 1
        job = f"dask-{stamp}-{serial}"
    sweep([outdir], OWN_TEMPORARY)  # also what a cut-off Slurm task left
    keep_options(outdir, " ".join(options), job.encode())
    batches = batches_of(paths, outdir, suffix)
    sweep(sorted({os.path.dirname(listing) for batch in batches for _, listing in batch}),
          TEMPORARY)

    failure_path = os.path.join(outdir, f"failed-{job}.txt".encode())
    failures = None
    progress = Progress(len(paths))
    listed = skipped = 0
    failed_folders = set()
    with tempfile.TemporaryDirectory(prefix="quarvel-dask-") as scratch:
        if got["local"] is not None:
            workers = int(got["local"])
            cluster = LocalCluster(n_workers=workers, processes=True,
                                   threads_per_worker=max(1, (os.cpu_count() or 1) // workers),
                                   host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                   worker_dashboard_address="127.0.0.1:0",
                                   local_directory=scratch)
            client = Client(cluster, set_as_default=False)
        else:
            cluster = None
            client = Client(scheduler_file=got["scheduler_file"], set_as_default=False)
        try:
            # One map, not a submit per batch: each call costs the client a look at its caller.
            futures = client.map(list_batch, batches, range(len(batches)), options=options,
                                 program=None if not os.environ.get(variable) else os.fsencode(program),
                                 job=job.encode(), outdir=outdir,
                                 key=[f"quarvel-{job}-{task}" for task in range(len(batches))])
            pending = as_completed(futures, loop=client.loop, with_results=True, raise_errors=False)
            progress.show()
            while not pending.is_empty():
                if not pending.has_ready():
                    time.sleep(0.1)
                    progress.show()
                    continue
                for future, result in pending.next_batch(block=False):
                    batch = batches[int(future.key.rsplit("-", 1)[1])]
                    if future.status != "finished":  # the task itself failed, not quarvel
                        cause = repr(result[1]) if future.status == "error" else future.status
                        message = f"the task failed: {cause}".encode()
                        result = (0, 0, [(1, source, message) for source, _ in batch])
                    n_listed, n_skipped, reports = result
                    listed += n_listed
                    skipped += n_skipped
                    progress.done += n_listed + n_skipped
                    for status, source, message in reports:
                        if status == 0:
                            progress.say(message if message.endswith(b"\n") else message + b"\n")
                            continue
                        line = report_line(status, source, message)
                        failed_folders.add(os.path.dirname(outdir + source + suffix))
                        progress.failed += 1
                        progress.say(line)
                        if failures is None:
                            failures = open(failure_path, "wb")
                        failures.write(line)
                        failures.flush()
                progress.show()
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    for folder in sorted(failed_folders, reverse=True):  # the deepest first
        remove_empty_folders(folder, outdir)
    progress.show(final=True)
    made = "written" if got["text"] else "listed"
    print(f"{ME}: {listed} {made}, {skipped} up to date, {progress.failed} failed", file=sys.stderr)
    for entry in os.scandir(outdir):  # their paths have all been tried again
        if re.fullmatch(rb"failed-.*\.txt", entry.name) and entry.path != failure_path:
            try:
                os.unlink(entry.path)
            except FileNotFoundError:
                pass
    if failures is not None:
        failures.close()
        print(f"{ME}: the failed paths are in {os.fsdecode(failure_path)}", file=sys.stderr)
        return 1
    return 0


def main():
    try:
        return run(sys.argv[1:])
    except Refused as refusal:
        print(f"{ME}: {refusal}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
