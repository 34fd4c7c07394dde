#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole-program benchmark of quarvel beside physical references, an ideal lister and peers.

    bench/run.py [--quick] [--reps N] [--corpus DIR] [--quarvel PATH] [--results DIR]

Makes the corpus first if it is missing (bench/make_corpus.sh), builds the two C references,
then times every command of a section round-robin (one untimed warm-up round first, then N
rounds over all commands), so that a slow spell of the machine hits all of them alike. Each
run is one fresh process tree, spawned without a shell; wall time runs from the spawn to the
last exit, peak RSS is the kernel's ru_maxrss of the first process, taken by the small
launcher bench/tools/peak_rss.c (a process started from the Python driver itself would report
the driver's own RSS as its floor).

Writes RESULTS/latest.txt (the tables as printed), latest.csv and throughput.png (a bar chart
drawn with gnuplot, when it is installed). --quick uses a 10 MB corpus in CORPUS/quick, three
rounds, fewer files and a smaller share for the Python peer, and writes quick.txt, quick.csv
and quick-throughput.png instead.
1 MB = 10^6 bytes throughout; RSS is in MiB.
"""
import argparse
import csv
import datetime
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MB = 1e6


class Cmd:
    """One command line to time. `argv` is the first process; `out` is where its standard
    output goes: 'null' (/dev/null), 'file' (a new file; `out_arg` passes its name as the last
    argument instead of redirecting) or 'pipe' (through `cat >/dev/null`)."""

    def __init__(self, label, argv, size, out='null', stdin=None, out_arg=False, ok=(0,),
                 feeder=None, note=''):
        self.label, self.argv, self.size, self.out = label, argv, size, out
        self.stdin, self.out_arg, self.ok, self.feeder, self.note = stdin, out_arg, ok, feeder, note
        self.times, self.rss_kb, self.codes = [], [], set()


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


def spawn(argv, stdin=None, stdout=None, stderr=None):
    actions = []
    for fd, target in ((stdin, 0), (stdout, 1), (stderr, 2)):
        if fd is not None:
            actions.append((os.POSIX_SPAWN_DUP2, fd, target))
    # A process group of its own, so that a run that times out can be ended with its children.
    return os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions, setpgroup=0)


class Runner:
    def __init__(self, scratch, timeout, peak_rss):
        self.peak_rss = peak_rss
        self.rss_path = os.path.join(scratch, 'rss.txt')
        self.devnull = os.open(os.devnull, os.O_RDWR)
        self.scratch = scratch
        self.out_path = os.path.join(scratch, 'out.txt')
        self.err_path = os.path.join(scratch, 'stderr.txt')
        self.timeout = timeout
        signal.signal(signal.SIGALRM, on_alarm)

    def run(self, cmd):
        """Runs `cmd` once; returns (seconds, peak RSS in KB of its first process, exit code)."""
        if cmd.out == 'file' and os.path.exists(self.out_path):
            os.unlink(self.out_path)  # removing the old output is not part of the timing
        err = os.open(self.err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        fds, pids = [err], []
        if os.path.exists(self.rss_path):
            os.unlink(self.rss_path)
        argv = [self.peak_rss, self.rss_path] + cmd.argv
        try:
            t0 = time.perf_counter()
            stdin = None
            if cmd.stdin is not None:
                stdin = os.open(cmd.stdin, os.O_RDONLY)
                fds.append(stdin)
            if cmd.feeder is not None:  # a process that writes the input into a pipe
                r, w = os.pipe()
                fds += [r, w]
                pids.append(('feeder', spawn(cmd.feeder, stdout=w, stderr=err)))
                os.close(w)
                fds.remove(w)
                stdin = r
            if cmd.out == 'null':
                pids.insert(0, ('main', spawn(argv, stdin, self.devnull, err)))
            elif cmd.out == 'file':
                if cmd.out_arg:
                    pids.insert(0, ('main', spawn(argv + [self.out_path], stdin, self.devnull, err)))
                else:
                    out = os.open(self.out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    fds.append(out)
                    pids.insert(0, ('main', spawn(argv, stdin, out, err)))
            else:
                r, w = os.pipe()
                fds += [r, w]
                pids.insert(0, ('main', spawn(argv, stdin, w, err)))
                pids.append(('cat', spawn(['cat'], r, self.devnull, err)))
            for fd in fds[1:]:
                os.close(fd)
            fds = fds[:1]
            signal.alarm(self.timeout)
            for role, pid in pids:
                os.waitpid(pid, 0)
            signal.alarm(0)
            elapsed = time.perf_counter() - t0
            with open(self.rss_path) as f:
                rss, code = (int(x) for x in f.read().split())
            return elapsed, rss, code
        except Timeout:
            for _, pid in pids:
                try:
                    os.killpg(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass
            return float(self.timeout), 0, 'timeout'
        finally:
            signal.alarm(0)
            for fd in fds:
                os.close(fd)

    def last_stderr(self):
        with open(self.err_path, errors='replace') as f:
            return f.read(300).strip().replace('\n', ' | ')

    def measure(self, cmds, reps, title, log, warm_up=True):
        log(f'  timing {title}: {len(cmds)} commands x {reps} rounds' + (' (+1 warm-up)' if warm_up else ''))
        for r in range(0 if warm_up else 1, reps + 1):
            for c in cmds:
                if c.times and c.times[-1] >= self.timeout:
                    continue  # timed out once: not again
                t, rss, code = self.run(c)
                c.codes.add(code)
                if code not in c.ok and not c.note:
                    c.note = f'exit {code}: {self.last_stderr()}'
                if r > 0 or code == 'timeout':
                    c.times.append(t)
                    c.rss_kb.append(rss)


def fmt_rate(mbs):
    return f'{mbs:9.1f}' if mbs < 1e5 else f'{mbs:9.0f}'


def stats(c):
    med = statistics.median(c.times)
    return med, min(c.times), max(c.times), c.size / MB / med, max(c.rss_kb) / 1024


def csv_row(section, c):
    """One row of latest.csv for command `c` of `section`: every figure of it."""
    med, lo, hi, rate, _ = stats(c)
    return [section, c.label, c.size, len(c.times), f'{med:.6f}', f'{lo:.6f}', f'{hi:.6f}', f'{rate:.3f}',
            max(c.rss_kb), ' '.join(map(str, sorted(c.codes, key=str))), c.note]


def table(title, cmds, base, lines, rows, section):
    """Prints the timings of `cmds`; `base` is the command the others are compared with."""
    b_rate = stats(base)[3]
    lines.append('')
    lines.append(title)
    lines.append(f'  {"command":<46} {"median s":>9} {"min s":>8} {"max s":>8} {"MB/s":>9} '
                 f'{"RSS MiB":>8} {"quarvel/x":>9}')
    for c in cmds:
        med, lo, hi, rate, rss = stats(c)
        lines.append(f'  {c.label:<46} {med:9.3f} {lo:8.3f} {hi:8.3f} {fmt_rate(rate)} '
                     f'{rss:8.1f} {b_rate / rate:9.3f}' + (f'   [{c.note}]' if c.note else ''))
        rows.append(csv_row(section, c))


def speed_targets(timed, adversarial, per_file, rss_cmds):
    """The speed targets as rows (target, value, goal, met): each figure taken from the tables
    of this run. Ratios of speed compare MB/s (higher is better); ratios of time compare
    median seconds (lower is better)."""
    out = []

    def rate(section, label):
        return stats(timed[section, label])[3]

    def median(section, label):
        return statistics.median(timed[section, label].times)

    def at_least(name, value, goal):
        out.append((name, f'{value:.2f}', f'>= {goal:.2f}', value >= goal))

    def at_most(name, value, goal, fmt='{:.2f}', unit=''):
        out.append((name, fmt.format(value) + unit, f'<= {fmt.format(goal)}{unit}', value <= goal))

    corpora = [(s, s.upper()) for s in ('html', 'xml') if (s, 'quarvel terse >/dev/null') in timed]
    layouts = (('terse', 'terse'), ('verbose -v', '-v'), ('numbered -n', '-n'))
    for section, name in corpora:
        ideal = rate(section, 'ideal lister >/dev/null')
        for layout, short in layouts:
            at_least(f'{name}: {short} >/dev/null / ideal lister (MB/s)',
                     rate(section, f'quarvel {layout} >/dev/null') / ideal, 2.0 if layout == 'terse' else 1.5)
    for section, name in corpora:
        if (section, 'library: quarvel_next over a descriptor') in timed:
            own = median(section, 'quarvel terse >/dev/null')
            at_most(f'{name}: library quarvel_next over a descriptor / quarvel >/dev/null (s)',
                    median(section, 'library: quarvel_next over a descriptor') / own, 1.0)
            at_most(f'{name}: library quarvel_next over memory / quarvel >/dev/null (s)',
                    median(section, 'library: quarvel_next over memory') / own, 1 / 0.9)
    for section, name in corpora:
        rules_row = f'library: quarvel_next_batch, {name} rules'
        if (section, rules_row) in timed:
            at_least(f'{name}: library batches under the {name} rules / under the listing rules (MB/s)',
                     rate(section, rules_row) / rate(section, 'library: quarvel_next_batch over a descriptor'), 0.8)
    for section, name in corpora:
        for sink in ('to a file', '| cat'):
            for layout, short in layouts:
                floor = max(median(section, f'quarvel {layout} >/dev/null'),
                            median(section, f'sink copy: cat {layout} listing {sink}'))
                at_most(f'{name}: {short} {sink} / max(own /dev/null, sink copy) (s)',
                        median(section, f'quarvel {layout} {sink}') / floor, 1.3)
    html = stats(adversarial[0][2][0])[3]  # the real HTML, timed among the adversarial inputs
    for name, size, trio in adversarial[1:]:
        q = stats(trio[0])[3]
        if name.startswith('line_feeds'):
            at_least(f'{name} / ideal lister on it (MB/s)', q / stats(trio[1])[3], 1.0)
        else:
            at_least(f'{name} / real HTML (MB/s)', q / html, 0.5)
    cat_s, quarvel_s = (statistics.median(c.times) for c in (per_file[1], per_file[3]))
    at_most('small files: quarvel / cat per file (s)', quarvel_s / cat_s, 0.8)
    # RSS in KiB, as the kernel counts it; the goals are in bytes of 10^3 and 10^6.
    peak = max(max(c.rss_kb) for c in list(timed.values()) + [t[0] for _, _, t in adversarial] + rss_cmds
               if c.label.split(': ')[-1].startswith('quarvel') and not c.label.startswith('library:') and c.rss_kb)
    # (The library's loops map their input, which counts as their memory: left out.)
    at_most('peak RSS of every quarvel run (MB)', peak * 1024 / 1e6, 4.0, '{:.2f}')
    small, big = (c for c in rss_cmds if c.label.startswith('quarvel'))
    at_most(f'peak RSS, {big.size / MB:.0f} MB piped in minus {small.size / MB:.0f} MB (KB; medians)',
            abs(statistics.median(big.rss_kb) - statistics.median(small.rss_kb)) * 1024 / 1e3, 256, '{:.0f}')
    for section, name in corpora:
        node_peer = 'node htmlparser2, count' if section == 'html' else 'node htmlparser2 xmlMode, count'
        if (section, node_peer) in timed:
            at_least(f'{name}: node quarvel.tokens count / {node_peer[5:-7]} (s)',
                     median(section, node_peer) / median(section, 'node quarvel.tokens(path), count'), 5.0)
    for section, name in corpora:
        if (section, 'AVX2 limit lister >/dev/null') in timed:
            at_least(f'{name}: terse >/dev/null / AVX2 limit lister (MB/s; aim)',
                     rate(section, 'quarvel terse >/dev/null') / rate(section, 'AVX2 limit lister >/dev/null'), 0.9)
    return out


def real_xml_files(scratch):
    """The real XML files that make_corpus.sh joins into xml.xml, each a file of its own: the
    regular .xml and .xsl files of the XML packages it names, in its order. Writes their
    names, one a line, to a list file; returns its path and the files' count and bytes."""
    packages = ['docbook-xsl', 'docbook-xsl-ns', 'docbook-xml', 'docbook5-xml', 'shared-mime-info',
                'unicode-cldr-core']
    files = []
    for p in packages:
        listed = subprocess.run(['dpkg', '-L', p], capture_output=True).stdout.split(b'\n')
        files += sorted(n for n in listed if n.endswith((b'.xml', b'.xsl')) and os.path.isfile(n)
                        and not os.path.islink(n))
    list_path = os.path.join(scratch, 'real-xml-files.list')
    with open(list_path, 'wb') as f:
        f.write(b''.join(n + b'\n' for n in files))
    return list_path, len(files), sum(os.path.getsize(n) for n in files)


def python_module_cmds(py, quarvel, corpus, scratch):
    """The rows of the Python module beside the standard library's parsers, one process per
    run: counting tokens against html.parser's events on the HTML corpus, and over the real
    XML files one by one against ElementTree.iterparse. None when the module is not built
    beside the program (build/bindings/python)."""
    package = os.path.join(os.path.dirname(quarvel), 'bindings', 'python')
    if not os.path.exists(os.path.join(package, 'quarvel', '__init__.py')):
        return None
    events = os.path.join(HERE, 'refs', 'py_events.py')
    html = os.path.join(corpus, 'html.html')
    size = os.path.getsize(html)
    list_path, n_files, xml_bytes = real_xml_files(scratch)
    return [Cmd('python: quarvel.tokens count', [py, events, 'quarvel', package, html], size),
            Cmd('python: html.parser events', [py, events, 'html.parser', html], size),
            Cmd(f'python: quarvel.tokens count, {n_files} XML files', [py, events, 'quarvel-files', package, list_path],
                xml_bytes),
            Cmd(f'python: iterparse events, {n_files} XML files', [py, events, 'iterparse', list_path], xml_bytes)]


def python_module_targets(cmds):
    """The Python module's speed targets as rows of the targets table: time ratios."""
    med = [statistics.median(c.times) for c in cmds]
    return [('python: quarvel.tokens / html.parser, HTML corpus (s)', f'{med[0] / med[1]:.3f}', '<= 0.100',
             med[0] / med[1] <= 0.1),
            ('python: quarvel.tokens / iterparse, real XML files (s)', f'{med[2] / med[3]:.3f}', '<= 0.333',
             med[2] / med[3] <= 1 / 3)]


def attribute_section(runner, corpus, scratch, quarvel, reps, py_bytes, lines, rows, log):
    """quarvel-attrs over the HTML corpus, beside quarvel itself and a Python html.parser script
    doing the same job (bench/refs/py_attrs.py, on the first py_bytes); then its peak RSS on
    the adversarial long tags beside a 1 MB page of real HTML. Returns its target rows; none
    when the build has no quarvel-attrs beside quarvel."""
    attrs = os.path.join(os.path.dirname(quarvel), 'quarvel-attrs')
    if not os.path.exists(attrs):
        log(f'  no {attrs}: attribute rows left out')
        return []
    path = os.path.join(corpus, 'html.html')
    size = os.path.getsize(path)
    sl = slice_of(path, py_bytes, os.path.join(scratch, 'html-slice.html'))
    sl_size = os.path.getsize(sl)
    cmds = [Cmd('quarvel terse >/dev/null', [quarvel, path], size),
            Cmd('quarvel-attrs >/dev/null', [attrs, path], size),
            Cmd('quarvel-attrs --decode >/dev/null', [attrs, '--decode', path], size),
            Cmd('quarvel-attrs -e a -a href | cat', [attrs, '-e', 'a', '-a', 'href', path], size, 'pipe'),
            Cmd('quarvel-attrs -e a -a href --decode >/dev/null', [attrs, '-e', 'a', '-a', 'href', '--decode', path],
                size),
            Cmd('python html.parser attributes' + ('' if sl == path else f' (first {sl_size / MB:.0f} MB)'),
                [sys.executable, os.path.join(HERE, 'refs', 'py_attrs.py'), sl], sl_size)]
    runner.measure(cmds, reps, 'attributes', log)
    table(f'== attributes of the HTML corpus: {os.path.relpath(path, ROOT)}, {size / MB:.1f} MB ==',
          cmds, cmds[0], lines, rows, 'attributes')
    print('\n'.join(lines[-len(cmds) - 3:]), flush=True)
    # Memory stays flat on a tag of tens of MB: no tag or value is held whole.
    mem = []
    for name in ('html-1m.html', 'adversarial/quote_blanks.html', 'adversarial/directives.html'):
        p = os.path.join(corpus, name)
        if os.path.exists(p):
            mem.append(Cmd(f'quarvel-attrs {os.path.basename(p)}', [attrs, p], os.path.getsize(p)))
    runner.measure(mem, reps, 'attributes: peak RSS on long tags', log)
    lines.append('')
    lines.append('== quarvel-attrs peak RSS: a 1 MB page of real HTML, then the adversarial long tags (one tag each) ==')
    lines.append(f'  {"command":<40} {"MB":>7} {"median s":>9} {"MB/s":>9} {"peak RSS MiB":>13} {"over the page MiB":>18}')
    base_rss = statistics.median(mem[0].rss_kb) / 1024 if mem else 0
    for c in mem:
        med, lo, hi, rate, rss = stats(c)
        lines.append(f'  {c.label:<40} {c.size / MB:7.1f} {med:9.3f} {fmt_rate(rate)} {rss:13.2f} '
                     f'{statistics.median(c.rss_kb) / 1024 - base_rss:18.2f}' + (f'   [{c.note}]' if c.note else ''))
        rows.append(csv_row('attributes-rss', c))
    print('\n'.join(lines[-len(mem) - 2:]), flush=True)
    own, every, links = (stats(c)[3] for c in (cmds[0], cmds[1], cmds[4]))
    return [('HTML: quarvel-attrs / quarvel terse >/dev/null (MB/s)', f'{every / own:.2f}', '>= 0.50',
             every / own >= 0.5),
            ('HTML: quarvel-attrs -e a -a href --decode / quarvel-attrs (MB/s)', f'{links / every:.2f}', '>= 1.00',
             links >= every)]


def text_section(runner, corpus, scratch, quarvel, reps, py_bytes, lines, rows, log):
    """quarvel-text over the HTML corpus beside quarvel itself; on a slice of it, beside
    `w3m -dump` and a BeautifulSoup get_text script (bench/refs/bs4_text.py, on a fifth of the
    slice: it is slow); then its peak RSS on the adversarial inputs and a generated unclosed
    <script> of 50 MB. Returns its target rows; none when the build has no quarvel-text."""
    text = os.path.join(os.path.dirname(quarvel), 'quarvel-text')
    if not os.path.exists(text):
        log(f'  no {text}: text rows left out')
        return []
    path = os.path.join(corpus, 'html.html')
    size = os.path.getsize(path)
    sl = slice_of(path, py_bytes, os.path.join(scratch, 'text-slice.html'))
    sl_size = os.path.getsize(sl)
    small = slice_of(path, py_bytes // 5, os.path.join(scratch, 'text-slice-small.html'))
    small_size = os.path.getsize(small)
    cmds = [Cmd('quarvel terse >/dev/null', [quarvel, path], size),
            Cmd('quarvel-text >/dev/null', [text, path], size),
            Cmd(f'quarvel-text, first {sl_size / MB:.0f} MB', [text, sl], sl_size)]
    if shutil.which('w3m'):
        cmds.append(Cmd(f'w3m -dump, first {sl_size / MB:.0f} MB', ['w3m', '-dump', '-T', 'text/html', sl], sl_size))
    try:
        import bs4  # noqa: F401 (only whether it is there)
        cmds.append(Cmd(f'BeautifulSoup get_text, first {small_size / MB:.1f} MB',
                        [sys.executable, os.path.join(HERE, 'refs', 'bs4_text.py'), small], small_size))
    except ImportError:
        log('  no bs4: the BeautifulSoup row left out')
    runner.measure(cmds, reps, 'text', log)
    table(f'== text of the HTML corpus: {os.path.relpath(path, ROOT)}, {size / MB:.1f} MB ==',
          cmds, cmds[0], lines, rows, 'text')
    print('\n'.join(lines[-len(cmds) - 3:]), flush=True)
    # Memory stays flat whatever the page: a 50 MB open comment, long tags, an unclosed script.
    script = os.path.join(scratch, 'open-script.html')
    with open(script, 'wb') as f:
        f.write(b'<p>before<script>')
        line = b'x' * 99 + b'\n'
        for _ in range(50 * 10**6 // len(line)):
            f.write(line)
    mem = [Cmd('quarvel-text open-script.html (generated)', [text, script], os.path.getsize(script))]
    for name in ('open_comment.html', 'quote_blanks.html', 'directives.html', 'long_line.txt'):
        p = os.path.join(corpus, 'adversarial', name)
        if os.path.exists(p):
            mem.append(Cmd(f'quarvel-text {name}', [text, p], os.path.getsize(p)))
    runner.measure(mem, reps, 'text: peak RSS', log)
    os.unlink(script)
    lines.append('')
    lines.append('== quarvel-text peak RSS on the adversarial inputs ==')
    lines.append(f'  {"command":<44} {"MB":>7} {"median s":>9} {"MB/s":>9} {"peak RSS MiB":>13}')
    for c in mem:
        med, lo, hi, rate, rss = stats(c)
        lines.append(f'  {c.label:<44} {c.size / MB:7.1f} {med:9.3f} {fmt_rate(rate)} {rss:13.2f}'
                     + (f'   [{c.note}]' if c.note else ''))
        rows.append(csv_row('text-rss', c))
    print('\n'.join(lines[-len(mem) - 2:]), flush=True)
    ratio = stats(cmds[1])[3] / stats(cmds[0])[3]
    peak = max(max(c.rss_kb) for c in mem if c.rss_kb) * 1024 / 1e6 if any(c.rss_kb for c in mem) else 0.0
    return [('HTML: quarvel-text / quarvel terse >/dev/null (MB/s)', f'{ratio:.2f}', '>= 0.40', ratio >= 0.4),
            ('peak RSS of quarvel-text on the adversarial inputs (MB)', f'{peak:.2f}', '<= 8.00', peak <= 8.0)]


def tool_version(argv):
    try:
        p = subprocess.run(argv, capture_output=True, text=True, timeout=10)
        return (p.stdout + p.stderr).strip().splitlines()[0]
    except (OSError, IndexError, subprocess.TimeoutExpired):
        return 'unknown'


def build_refs(bin_dir):
    os.makedirs(bin_dir, exist_ok=True)
    cc = os.environ.get('CC', 'cc')
    out = {}
    for name in ('floor', 'ideal_lister'):
        src = os.path.join(HERE, 'refs', name + '.c')
        exe = os.path.join(bin_dir, name)
        if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
            subprocess.run([cc, '-O2', '-Wall', '-Wextra', src, '-o', exe], check=True)
        out[name] = exe
    # The AVX2 limit lister needs x86-64 and a CPU with AVX2 (its scan functions carry the
    # target attribute, so the file builds without -mavx2): without either, its rows are left out.
    src = os.path.join(HERE, 'refs', 'avx2_limit_lister.c')
    exe = os.path.join(bin_dir, 'avx2_limit_lister')
    out['avx2'], out['avx2_missing'] = None, ''
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        p = subprocess.run([cc, '-O2', '-Wall', '-Wextra', src, '-o', exe], capture_output=True, text=True)
        if p.returncode != 0:
            out['avx2_missing'] = 'does not build here: ' + (p.stderr.strip().splitlines() or ['?'])[-1]
    if not out['avx2_missing']:
        p = subprocess.run([exe, '-'], input=b'', capture_output=True)
        if p.returncode != 0:
            out['avx2_missing'] = p.stderr.decode(errors='replace').strip() or f'exit {p.returncode}'
        else:
            out['avx2'] = exe
    out['next_loop'], out['next_loop_missing'] = build_library_loop(bin_dir, cc), ''
    if out['next_loop'] is None:
        out['next_loop_missing'] = 'build/libquarvel.a is missing'
    src = os.path.join(HERE, 'tools', 'peak_rss.c')
    exe = os.path.join(bin_dir, 'peak_rss')
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        # Static where the C library allows it: the smaller the launcher, the lower the floor.
        if subprocess.run([cc, '-O2', '-static', src, '-o', exe], capture_output=True).returncode != 0:
            subprocess.run([cc, '-O2', src, '-o', exe], check=True)
    out['peak_rss'] = exe
    return out


def build_library_loop(bin_dir, cc):
    """bench/refs/next_loop.c linked with the static library of build/ (made with the program),
    or None when that library is not there."""
    lib = os.path.join(ROOT, 'build', 'libquarvel.a')
    if not os.path.exists(lib):
        return None
    src = os.path.join(HERE, 'refs', 'next_loop.c')
    exe = os.path.join(bin_dir, 'next_loop')
    if not os.path.exists(exe) or os.path.getmtime(exe) < max(os.path.getmtime(src), os.path.getmtime(lib)):
        subprocess.run([cc, '-O2', '-Wall', '-Wextra', '-I', os.path.join(ROOT, 'include'), src, lib,
                        '-static-libstdc++', '-static-libgcc', '-lstdc++', '-lm', '-lpthread', '-o', exe], check=True)
    return exe


def check_listers(corpus, quick, log):
    """Runs bench/refs/check_listers.py: the reference listers against the model of their rules,
    on random inputs and on the start of every corpus file. Returns its report lines; a
    mismatch ends the run, since every ratio to a wrong reference would be wrong too."""
    argv = [sys.executable, os.path.join(HERE, 'refs', 'check_listers.py'), '--cases',
            '40' if quick else '100', '--corpus', corpus, '--mb', '1' if quick else '2']
    log('  checking the reference listers: ' + ' '.join(argv[2:]))
    p = subprocess.run(argv, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit('reference lister check failed:\n' + p.stdout + p.stderr)
    return p.stdout.strip().splitlines()


def make_listings(quarvel, path, scratch, section):
    """The listing of `path` in each layout, made once by the binary under test, for the sink
    copy rows: `cat` of the same bytes into the same sink."""
    out = {}
    for opts, name in (([], 'terse'), (['-v'], 'verbose -v'), (['-n'], 'numbered -n')):
        dest = os.path.join(scratch, f'{section}-{name.split()[0]}.listing')
        subprocess.run([quarvel] + opts + [path, dest], check=True)
        out[name] = dest
    return out


def find_quarvel(given):
    if given:
        return os.path.abspath(given)
    exe = os.path.join(ROOT, 'build', 'quarvel')
    if not os.path.exists(exe):
        subprocess.run(['cmake', '-S', ROOT, '-B', os.path.join(ROOT, 'build'), '-G', 'Ninja',
                        '-DCMAKE_BUILD_TYPE=Release', '-DQUARVEL_BUILD_TESTS=OFF'], check=True)
        subprocess.run(['cmake', '--build', os.path.join(ROOT, 'build'), '--target', 'quarvel'],
                       check=True)
    return exe


def slice_of(path, size, dest):
    """The first `size` bytes of `path` as a file of its own (made once), or `path` itself."""
    if os.path.getsize(path) <= size:
        return path
    if not os.path.exists(dest) or os.path.getsize(dest) != size:
        with open(path, 'rb') as f, open(dest + '.part', 'wb') as g:
            g.write(f.read(size))
        os.rename(dest + '.part', dest)
    return dest


def chart(results, rows, png, log):
    """Bar chart of MB/s per command of the two corpora, one panel each, from the CSV rows."""
    gnuplot = shutil.which('gnuplot')
    if gnuplot is None:
        log('gnuplot not found: no chart')
        return
    script = [
        "set terminal pngcairo size 1600,1300 font 'DejaVu Sans,10'",
        f"set output '{png}'",
        # A double-quoted gnuplot string, so that its \n is a line break.
        'set multiplot layout 2,1 title "MB/s per command, median of the runs (log scale; 1 MB = 10^6 bytes)'
        '\\nblue: quarvel   grey: cat, floor, sink copies and the reference listers   orange: other tokenizers" font ",11"',
        "set style fill solid 0.85 border rgb '#333333'", "set boxwidth 0.7", "set logscale y",
        "set grid ytics", "set yrange [1:20000]", "unset key", "set ylabel 'MB/s'",
        "set xtics rotate by 30 right font ',9' nomirror", "set bmargin 10", "set lmargin 12",
    ]
    datas = []
    for section, title in (('html', 'HTML corpus'), ('xml', 'XML corpus')):
        data = os.path.join(results, f'.chart-{section}.dat')
        n = 0
        with open(data, 'w') as f:
            for r in rows:
                if r[0] != section:
                    continue
                label = r[1].replace('"', "'")
                colour = (0x4472C4 if label.startswith('quarvel') else
                          0x9E9E9E if label.startswith(('cat', 'floor', 'ideal', 'AVX2', 'sink copy'))
                          else 0xED7D31)
                f.write('"%s" %s %d\n' % (label, r[7], colour))
                n += 1
        datas.append(data)
        script += [f"set title '{title}'", f"set xrange [-0.6:{n - 0.4}]",
                   f"plot '{data}' using 0:2:3:xtic(1) with boxes linecolor rgb variable, "
                   f"'' using 0:2:(sprintf('%.0f', $2)) with labels offset 0,0.7 font ',8'"]
    script.append('unset multiplot')
    p = subprocess.run([gnuplot], input='\n'.join(script), text=True, capture_output=True)
    for data in datas:
        os.unlink(data)
    if p.returncode != 0:
        log('gnuplot failed: ' + p.stderr.strip())
    else:
        log(f'chart: {png}')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--quick', action='store_true', help='10 MB corpus, 3 rounds, 200 files, for smoke runs')
    ap.add_argument('--reps', type=int, help='timed rounds (default 5, quick 3)')
    ap.add_argument('--corpus', help='corpus folder (default $QUARVEL_CORPUS or corpus/)')
    ap.add_argument('--quarvel', help='the binary to time (default build/quarvel, built if missing)')
    ap.add_argument('--results', default=os.path.join(HERE, 'results'))
    ap.add_argument('--timeout', type=int, default=120, help='seconds one run may take')
    ap.add_argument('--chart-only', action='store_true', help='only redraw the chart from the CSV')
    ap.add_argument('--no-check', action='store_true', help='leave out the check of the reference listers')
    args = ap.parse_args()
    if args.chart_only:
        stem, png_name = ('quick', 'quick-throughput.png') if args.quick else ('latest', 'throughput.png')
        with open(os.path.join(args.results, stem + '.csv')) as f:
            rows = list(csv.reader(f))[1:]
        chart(args.results, rows, os.path.join(args.results, png_name), lambda s: print(s, file=sys.stderr))
        return

    corpus = os.path.abspath(args.corpus or os.environ.get('QUARVEL_CORPUS') or os.path.join(ROOT, 'corpus'))
    reps = args.reps or (3 if args.quick else 5)
    if args.quick:
        corpus = os.path.join(corpus, 'quick')
        make = [os.path.join(HERE, 'make_corpus.sh'), '--mb', '10', '--files', '300', corpus]
        n_files, big_bytes, py_bytes = 200, 200 * 10**6, 2 * 10**6
        stem, png_name = 'quick', 'quick-throughput.png'
    else:
        make = [os.path.join(HERE, 'make_corpus.sh'), corpus]
        n_files, big_bytes, py_bytes = 1000, 2 * 10**9, 10 * 10**6
        stem, png_name = 'latest', 'throughput.png'
    started = time.time()
    lines = []

    def log(s):
        print(s, file=sys.stderr, flush=True)

    subprocess.run(make, check=True, stdout=sys.stderr)
    quarvel = find_quarvel(args.quarvel)
    refs = build_refs(os.path.join(ROOT, 'build', 'bench-refs'))
    scratch = os.path.join(corpus, 'scratch')
    os.makedirs(scratch, exist_ok=True)
    os.makedirs(args.results, exist_ok=True)
    runner = Runner(scratch, args.timeout, refs['peak_rss'])
    rows = []
    py = sys.executable
    py_tokens = os.path.join(HERE, 'refs', 'py_tokens.py')

    # The commit of the tree the binary was built in (another worktree with --quarvel), if any.
    rev = subprocess.run(['git', '-C', os.path.dirname(quarvel), 'rev-parse', '--short', 'HEAD'],
                         capture_output=True, text=True).stdout.strip() or '?'
    cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
    lines.append(f'quarvel benchmark, {datetime.datetime.now().isoformat(timespec="seconds")}, '
                 f'{"quick" if args.quick else "full"} run, {reps} timed rounds after one warm-up, round-robin')
    lines.append(f'machine: {cpu}, {os.cpu_count()} cores, Linux {platform.release()}, '
                 f'load average at start {os.getloadavg()[0]:.2f}')
    lines.append(f'quarvel: {quarvel} (git {rev}); references: cc -O2; python {platform.python_version()}')
    lines.append(f'peers: {tool_version(["xmlstarlet", "--version"])} (xmlstarlet), '
                 f'html-xml-utils {tool_version(["hxpipe", "-v"]).split()[-1]} (hxpipe), xml2 0.5')
    lines.append('MB/s = input bytes / 10^6 / median wall time; RSS = peak resident set of the '
                 'first process (MiB); quarvel/x = MB/s of quarvel terse >/dev/null divided by '
                 'the MB/s of that row (below 1: quarvel is slower)')
    if not args.no_check:
        lines += ['reference check: ' + l for l in check_listers(corpus, args.quick, log)]
    if not refs['avx2']:
        lines.append(f'AVX2 limit lister left out: {refs["avx2_missing"]}')
    print('\n'.join(lines), flush=True)
    timed = {}  # (section, label) -> Cmd, for the targets

    def quarvel_set(path, size):
        cmds = []
        for opts, name in (([], 'terse'), (['-v'], 'verbose -v'), (['-n'], 'numbered -n')):
            cmds.append(Cmd(f'quarvel {name} >/dev/null', [quarvel] + opts + [path], size))
        for opts, name in (([], 'terse'), (['-v'], 'verbose -v'), (['-n'], 'numbered -n')):
            cmds.append(Cmd(f'quarvel {name} to a file', [quarvel] + opts + [path], size, 'file', out_arg=True))
        for opts, name in (([], 'terse'), (['-v'], 'verbose -v'), (['-n'], 'numbered -n')):
            cmds.append(Cmd(f'quarvel {name} | cat', [quarvel] + opts + [path], size, 'pipe'))
        # The library's tokens as a caller that only counts them gets them, in the same rounds.
        if refs['next_loop']:
            for mode, name in (('fd', 'quarvel_next over a descriptor'), ('memory', 'quarvel_next over memory'),
                               ('batch', 'quarvel_next_batch over a descriptor')):
                cmds.append(Cmd(f'library: {name}', [refs['next_loop'], mode, path], size))
            # The same batches under the markup rules of the corpus's own language.
            rules = 'html' if path.endswith('.html') else 'xml'
            cmds.append(Cmd(f'library: quarvel_next_batch, {rules.upper()} rules', [refs['next_loop'], 'batch', path, rules],
                            size))
        return cmds

    def ref_set(path, size):
        cmds = [
            Cmd('cat >/dev/null', ['cat', path], size),
            Cmd('floor (read 1 MB blocks, memchr <)', [refs['floor'], path], size),
            Cmd('ideal lister >/dev/null', [refs['ideal_lister'], path], size),
            Cmd('ideal lister to a file', [refs['ideal_lister'], path], size, 'file', out_arg=True),
            Cmd('ideal lister | cat', [refs['ideal_lister'], path], size, 'pipe'),
        ]
        if refs['avx2']:
            cmds.append(Cmd('AVX2 limit lister >/dev/null', [refs['avx2'], path], size))
        return cmds

    def sink_copy_set(listings, size):
        # MB/s per byte of the input the listing was made from, like every other row.
        cmds = []
        for sink, out in (('to a file', 'file'), ('| cat', 'pipe')):
            for name, listing in listings.items():
                cmds.append(Cmd(f'sink copy: cat {name} listing {sink}', ['cat', listing], size, out))
        return cmds

    def node_set(section, path, size):
        # The Node package's token count beside htmlparser2's (bench/node/count_tokens.js), when
        # Node, htmlparser2 (npm install in bench/node) and the package (bindings/node built, or
        # $QUARVEL_NODE_PACKAGE) are there.
        node = shutil.which('node')
        package = os.environ.get('QUARVEL_NODE_PACKAGE') or os.path.join(ROOT, 'bindings', 'node')
        if not node or not os.path.isdir(os.path.join(HERE, 'node', 'node_modules', 'htmlparser2')) or \
                not os.path.exists(os.path.join(package, 'build', 'Release', 'quarvel.node')):
            return []
        counter = os.path.join(HERE, 'node', 'count_tokens.js')
        peer = ('htmlparser2', 'htmlparser2') if section == 'html' else ('htmlparser2-xml', 'htmlparser2 xmlMode')
        # Extra CA certificates, which some machines name for every Node, are read at each start
        # (tens of ms) and have nothing to do with either count: both rows run without them.
        node = ['env', '-u', 'NODE_EXTRA_CA_CERTS', node]
        return [Cmd('node quarvel.tokens(path), count', node + [counter, 'quarvel', path], size),
                Cmd(f'node {peer[1]}, count', node + [counter, peer[0], path], size)]

    # The two corpora.
    for section, name, peers in (
        ('html', 'html.html', lambda p, s: [Cmd('hxpipe (html-xml-utils)', ['hxpipe', p], s, ok=(0, 1),
                                               note='exit 1: syntax errors reported, output complete')]),
        ('xml', 'xml.xml', lambda p, s: [Cmd('xmlstarlet pyx', ['xmlstarlet', 'pyx', p], s),
                                         Cmd('xml2 < FILE', ['xml2'], s, stdin=p)]),
    ):
        path = os.path.join(corpus, name)
        size = os.path.getsize(path)
        sl = slice_of(path, py_bytes, os.path.join(scratch, f'{section}-slice.{name.split(".")[1]}'))
        sl_size = os.path.getsize(sl)
        q = quarvel_set(path, size)
        log(f'  making the {section} listings for the sink copy rows')
        listings = make_listings(quarvel, path, scratch, section)
        cmds = q + ref_set(path, size) + sink_copy_set(listings, size) + peers(path, size) + node_set(section, path, size) + [
            Cmd('python html.parser' + ('' if sl == path else f' (first {sl_size / MB:.0f} MB)'),
                [py, py_tokens, sl], sl_size)]
        runner.measure(cmds, reps, f'{section} corpus', log)
        for listing in listings.values():
            os.unlink(listing)
        table(f'== {section.upper()} corpus: {os.path.relpath(path, ROOT)}, {size / MB:.1f} MB ==',
              cmds, q[0], lines, rows, section)
        print('\n'.join(lines[-len(cmds) - 3:]), flush=True)
        timed.update(((section, c.label), c) for c in cmds)

    # Adversarial inputs: quarvel beside the ideal lister and cat on the same bytes; the real
    # HTML again among them, so that their speed per byte is compared within one section.
    adv_dir = os.path.join(corpus, 'adversarial')
    adv_cmds, pairs = [], []
    for name in [None] + sorted(os.listdir(adv_dir)):
        if name is None:
            name, path = 'html.html (real HTML)', os.path.join(corpus, 'html.html')
        elif name.endswith('.part'):
            continue
        else:
            path = os.path.join(adv_dir, name)
        size = os.path.getsize(path)
        trio = [Cmd(f'{name}: quarvel terse', [quarvel, path], size),
                Cmd(f'{name}: ideal lister', [refs['ideal_lister'], path], size),
                Cmd(f'{name}: cat', ['cat', path], size)]
        adv_cmds += trio
        pairs.append((name, size, trio))
    runner.measure(adv_cmds, reps, 'adversarial inputs', log)
    lines.append('')
    lines.append('== adversarial inputs (to /dev/null): quarvel terse beside the ideal lister; first the real HTML, to compare with ==')
    lines.append(f'  {"input":<22} {"MB":>7} {"quarvel MB/s":>13} {"ideal MB/s":>11} {"cat MB/s":>9} '
                 f'{"quarvel/ideal":>13} {"quarvel RSS":>11} {"quarvel med s":>13}')
    for name, size, trio in pairs:
        qs, isx, cs = (stats(c) for c in trio)
        note = '; '.join(c.note for c in trio if c.note)
        lines.append(f'  {name:<22} {size / MB:7.1f} {qs[3]:13.1f} {isx[3]:11.1f} {cs[3]:9.0f} '
                     f'{qs[3] / isx[3]:13.3f} {qs[4]:11.1f} {qs[0]:13.3f}' + (f'   [{note}]' if note else ''))
        for c in trio:
            med, lo, hi, rate, rss = stats(c)
            rows.append(csv_row('adversarial', c))
    print('\n'.join(lines[-len(pairs) - 3:]), flush=True)

    # Per-file cost: one process per file over a tree of small real files.
    small = os.path.join(corpus, 'small')
    names = sorted(os.path.join(d, f) for d, _, fs in os.walk(small) for f in fs)[:n_files]
    list0 = os.path.join(scratch, 'small-files.list0')
    with open(list0, 'wb') as f:
        f.write(b''.join(os.fsencode(n) + b'\0' for n in names))
    tree_bytes = sum(os.path.getsize(n) for n in names)
    per_file = [Cmd('true (spawn only)', ['xargs', '-0', '-n1', 'true'], tree_bytes, stdin=list0),
                Cmd('cat', ['xargs', '-0', '-n1', 'cat'], tree_bytes, stdin=list0),
                Cmd('ideal lister', ['xargs', '-0', '-n1', refs['ideal_lister']], tree_bytes, stdin=list0),
                Cmd('quarvel terse', ['xargs', '-0', '-n1', quarvel], tree_bytes, stdin=list0)]
    runner.measure(per_file, reps, 'small files', log)
    lines.append('')
    lines.append(f'== small files: {len(names)} real HTML files, {tree_bytes / MB:.1f} MB, one process '
                 f'per file (xargs -0 -n1 CMD FILE >/dev/null) ==')
    lines.append(f'  {"command":<22} {"median s":>9} {"min s":>8} {"max s":>8} {"us/file":>9} '
                 f'{"us/file over the ideal lister":>30}')
    base_us = statistics.median(per_file[2].times) / len(names) * 1e6
    for c in per_file:
        med, lo, hi, rate, rss = stats(c)
        us = med / len(names) * 1e6
        lines.append(f'  {c.label:<22} {med:9.3f} {lo:8.3f} {hi:8.3f} {us:9.1f} {us - base_us:30.1f}'
                     + (f'   [{c.note}]' if c.note else ''))
        rows.append(csv_row('small-files', c))
    print('\n'.join(lines[-len(per_file) - 3:]), flush=True)

    attribute_goals = attribute_section(runner, corpus, scratch, quarvel, reps, py_bytes, lines, rows, log)
    text_goals = text_section(runner, corpus, scratch, quarvel, reps, py_bytes, lines, rows, log)

    # Peak RSS against the input size: the same real HTML chunk piped in 1 time and ~2 GB worth.
    chunk = os.path.join(corpus, 'html-1m.html')
    chunk_size = os.path.getsize(chunk)
    repeat = -(-big_bytes // chunk_size)
    feeder = [py, '-c', 'import sys; d = open(sys.argv[1], "rb").read(); w = sys.stdout.buffer.write\n'
              'for _ in range(int(sys.argv[2])): w(d)', chunk]
    rss_cmds = []
    for n in (1, repeat):
        for label, argv in (('quarvel terse', [quarvel, '-']), ('ideal lister', [refs['ideal_lister'], '-'])):
            rss_cmds.append(Cmd(f'{label}, {n * chunk_size / MB:.0f} MB piped in', argv, n * chunk_size,
                                feeder=feeder + [str(n)]))
    # The peak RSS of one run moves by a hundred KiB or so: the short runs go `reps` times and
    # their median counts; the long ones, a few seconds each, once.
    runner.measure(rss_cmds[:2], reps, 'peak RSS by input size, 1 MB', log, warm_up=False)
    runner.measure(rss_cmds[2:], 1, f'peak RSS by input size, {repeat * chunk_size / MB:.0f} MB', log,
                   warm_up=False)
    lines.append('')
    lines.append(f'== peak RSS by input size: {os.path.relpath(chunk, ROOT)} ({chunk_size / MB:.2f} MB of real '
                 f'HTML) written n times into a pipe, to /dev/null; 1 MB: {reps} rounds, {repeat * chunk_size / MB:.0f} MB: 1 round ==')
    lines.append(f'  {"command":<36} {"median s":>9} {"MB/s":>9} {"peak RSS MiB":>13} {"median of runs":>15}')
    for c in rss_cmds:
        med, lo, hi, rate, rss = stats(c)
        lines.append(f'  {c.label:<36} {med:9.3f} {fmt_rate(rate)} {rss:13.2f} '
                     f'{statistics.median(c.rss_kb) / 1024:15.2f}' + (f'   [{c.note}]' if c.note else ''))
        rows.append(csv_row('rss', c))
    print('\n'.join(lines[-len(rss_cmds) - 3:]), flush=True)

    # The Python module beside the standard library's parsers.
    py_cmds = python_module_cmds(py, quarvel, corpus, scratch)
    if py_cmds:
        runner.measure(py_cmds, reps, 'python module', log)
        table('== python module: counting tokens in one process, beside the standard library\'s parsers ==',
              py_cmds, py_cmds[0], lines, rows, 'python')
        print('\n'.join(lines[-len(py_cmds) - 3:]), flush=True)

    goals = speed_targets(timed, pairs, per_file, rss_cmds)
    goals += attribute_goals + text_goals
    if py_cmds:
        goals += python_module_targets(py_cmds)
    lines.append('')
    if args.quick:
        # A small corpus and three rounds cannot tell a miss from noise: the values are shown
        # for a look, and only a full run says whether a target is met.
        goals = [(name, value, goal, 'not judged') for name, value, goal, _ in goals]
        lines.append('== speed targets: a quick run, its figures indicative; no target is judged '
                     '(run bench/run.py without --quick for that) ==')
    else:
        lines.append(f'== speed targets: {sum(g[3] for g in goals)} of {len(goals)} met ==')
    lines.append(f'  {"target":<64} {"value":>8} {"goal":>9}  status')
    for name, value, goal, met in goals:
        status = met if isinstance(met, str) else 'met' if met else 'NOT MET'
        lines.append(f'  {name:<64} {value:>8} {goal:>9}  {status}')
    print('\n'.join(lines[-len(goals) - 3:]), flush=True)

    lines.append('')
    lines.append(f'whole run: {time.time() - started:.0f} s, load average at the end {os.getloadavg()[0]:.2f}')
    print(lines[-1])
    with open(os.path.join(args.results, stem + '.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    with open(os.path.join(args.results, stem + '.csv'), 'w', newline='') as f:
        w = csv.writer(f)
        w.writerow(['section', 'command', 'bytes', 'runs', 'median_s', 'min_s', 'max_s', 'mb_per_s',
                    'peak_rss_kb', 'exit_codes', 'note'])
        w.writerows(rows)
    with open(os.path.join(args.results, stem + '-targets.csv'), 'w', newline='') as f:
        w = csv.writer(f)
        w.writerow(['target', 'value', 'goal', 'met'])
        w.writerows(goals)
    chart(args.results, rows, os.path.join(args.results, png_name), log)
    log(f'results: {os.path.join(args.results, stem + ".txt")}')
    if os.path.exists(runner.out_path):
        os.unlink(runner.out_path)


if __name__ == '__main__':
    main()
