#!/usr/bin/env python3
"""How fast a terminal program shows a stream in a real terminal, side by side.

PELIOTRE, picocom and (where installed) minicom each take the same stream,
written as fast as a socat pty pair takes it, and show it in an 80x25 tmux
pane. For each program and stream (plain text, escape-heavy text) it prints

  MB/s          bytes until the end marker is in the pane, per second
  CPU s/MB      CPU of the main thread (the one that draws) per megabyte,
                and of the whole process
  frames/s      updates of the terminal while streaming; PELIOTRE draws whole
                frames, the relays write what they read, each write an update
  writes/frame  write() calls to the terminal per frame

and checks that the pane ends exactly as PELIOTRE's own screen model
(--screen-dump). Then the latencies, p50, p90 and p99: key to line (a key
written into the program's terminal until it is read at the far end of the
line) and line to screen (a byte written at the far end until the program's
terminal gets it). The latency pass runs on cores of its own where the
machine has five or more: the harness, socat and the program each pinned,
the same cores for every program (--no-pin leaves them to the scheduler).

  bench/display_speed.py PELIOTRE_BINARY [--megabytes 16] [--runs 3] [--keys 300]
                          [--latency-rounds 3] [--latency-only] [--no-pin]

Targets: PELIOTRE >= 2x picocom's MB/s, <= 60 frames/s, <= 4 writes per
frame, CPU per MB of all its threads <= 0.8x picocom's; each latency's p50
<= picocom's and p99 <= 1.5x picocom's.
The frame counts come from a second, shorter pass under strace (attached to
the drawing thread only), so the timed pass runs untraced.
"""
import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import termios
import fcntl
import struct
import threading
import time

END = b"END-OF-STREAM"


def make_streams(work, megabytes):
    size = int(megabytes * 1024 * 1024)
    plain = os.path.join(work, "plain")
    with open(plain, "wb") as out:
        line, written = 0, 0
        while written < size:
            text = b"%08d the quick brown fox jumps over the lazy dog 0123456789\r\n" % line
            out.write(text)
            written += len(text)
            line += 1
        out.write(END + b"\r\n")
    escapes = os.path.join(work, "escapes")
    with open(escapes, "wb") as out:
        line, written = 0, 0
        while written < size:
            colour = 31 + line % 7
            text = (b"\x1b[1;%dm%08d\x1b[m \x1b[32mthe\x1b[33m quick\x1b[34m brown\x1b[35m fox"
                    b"\x1b[36m jumps\x1b[%dm over\x1b[m \x1b[7mthe lazy\x1b[m dog\x1b[K\x1b[A\x1b[B\r\n"
                    % (colour, line, colour))
            out.write(text)
            written += len(text)
            line += 1
        out.write(END + b"\r\n")
    return [("plain", plain), ("escape-heavy", escapes)]


class Pane:
    """A tmux server of its own with one 80x25 pane running the command."""

    def __init__(self, work, name, command):
        self.socket = "peliotre-display-%d-%s" % (os.getpid(), name)
        self.tmux(["-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                   "cd '%s' && exec %s" % (work, command)])
        self.pid = int(self.tmux(["display", "-p", "-t", "0", "#{pane_pid}"]).strip())
        self.tty = self.tmux(["display", "-p", "-t", "0", "#{pane_tty}"]).strip()

    def tmux(self, arguments):
        return subprocess.run(["tmux", "-L", self.socket] + arguments, capture_output=True, text=True).stdout

    def text(self):
        return self.tmux(["capture-pane", "-p", "-t", "0"])

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class Line:
    """A socat pty pair: the program opens a, the peer writes into b."""

    def __init__(self, work, cores=None):
        self.a, self.b = os.path.join(work, "a"), os.path.join(work, "b")
        for path in (self.a, self.b):
            if os.path.lexists(path):
                os.unlink(path)
        self.socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + self.a, "pty,raw,echo=0,link=" + self.b],
                                      stderr=subprocess.DEVNULL, preexec_fn=lambda: pin(cores))
        for _ in range(100):
            if os.path.exists(self.a) and os.path.exists(self.b):
                break
            time.sleep(0.02)

    def close(self):
        self.socat.terminate()
        self.socat.wait()


def run_seconds(pid, tid=None):
    """CPU time of a thread (or the whole process) in seconds, to the nanosecond."""
    if tid is not None:
        with open("/proc/%d/task/%d/schedstat" % (pid, tid)) as f:
            return int(f.read().split()[0]) / 1e9
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def wait_for_pane(pane, text, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if text in pane.text():
            return True
        time.sleep(0.01)
    return False


def commands(peliotre, device, dump):
    found = [("peliotre", "'%s' --com1 '%s' --com2 none --screen-dump '%s'" % (peliotre, device, dump))]
    if shutil.which("picocom"):
        found.append(("picocom", "picocom -q -b 115200 '%s'" % device))
    if shutil.which("minicom"):
        found.append(("minicom", "env TERM=xterm minicom -o -b 115200 -D '%s'" % device))
    return found


def startup_text(name):
    return {"peliotre": "PELIOTRE Ver.", "picocom": "", "minicom": ""}[name]


def timed_pass(work, peliotre, name, stream, check_dump):
    """One untraced run: (MB/s, main CPU s/MB, process CPU s/MB, dump mismatch or None)."""
    line = Line(work)
    dump = os.path.join(work, "dump.txt")
    if os.path.exists(dump):
        os.unlink(dump)
    command = dict(commands(peliotre, line.a, dump))[name]
    pane = Pane(work, name, command)
    try:
        if not wait_for_pane(pane, startup_text(name), 10):
            raise RuntimeError(name + " did not start")
        time.sleep(1.0)
        size = os.path.getsize(stream)
        main0, all0 = run_seconds(pane.pid, pane.pid), run_seconds(pane.pid)
        start = time.monotonic()
        writer = subprocess.Popen(["sh", "-c", "cat '%s' > '%s'" % (stream, line.b)])
        if not wait_for_pane(pane, END.decode(), 300):
            raise RuntimeError(name + ": the end of the stream never appeared")
        elapsed = time.monotonic() - start
        main1, all1 = run_seconds(pane.pid, pane.pid), run_seconds(pane.pid)
        writer.wait()
        megabytes = size / 1e6
        mismatch = None
        if check_dump:
            time.sleep(0.2)
            shown = pane.text().split("\n")[:25]
            os.kill(pane.pid, signal.SIGTERM)
            for _ in range(200):
                if os.path.exists(dump) and not os.path.exists("/proc/%d" % pane.pid):
                    break
                time.sleep(0.02)
            with open(dump, encoding="utf-8", errors="replace") as f:
                model = f.read().split("\n")[:25]
            shown += [""] * (25 - len(shown))
            model += [""] * (25 - len(model))
            differing = [row for row in range(25) if shown[row].rstrip() != model[row].rstrip()]
            mismatch = differing
        return megabytes / elapsed, (main1 - main0) / megabytes, (all1 - all0) / megabytes, mismatch
    finally:
        pane.close()
        line.close()


def terminal_fd(pid, tty):
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == tty:
                yield int(fd)
        except OSError:
            pass


def frame_pass(work, peliotre, name, stream):
    """A run with strace on the drawing thread: (frames/s, writes per frame)."""
    line = Line(work)
    dump = os.path.join(work, "dump-frames.txt")
    command = dict(commands(peliotre, line.a, dump))[name]
    pane = Pane(work, name, command)
    trace = os.path.join(work, "trace-" + name)
    try:
        if not wait_for_pane(pane, startup_text(name), 10):
            raise RuntimeError(name + " did not start")
        time.sleep(0.5)
        fds = set(terminal_fd(pane.pid, pane.tty))
        tracer = subprocess.Popen(["strace", "-q", "-ttt", "-e", "trace=write", "-e", "signal=none",
                                   "-o", trace, "-p", str(pane.pid)], stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        writer = subprocess.Popen(["sh", "-c", "cat '%s' > '%s'" % (stream, line.b)])
        wait_for_pane(pane, END.decode(), 300)
        writer.wait()
        time.sleep(0.3)
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
    finally:
        pane.close()
        line.close()
    stamps = []
    with open(trace) as f:
        for entry in f:
            parts = entry.split(None, 1)
            if len(parts) < 2 or not parts[1].startswith("write("):
                continue
            fd = int(parts[1][6:parts[1].index(",")])
            if fd in fds:
                stamps.append(float(parts[0]))
    if len(stamps) < 2:
        return 0.0, 0.0
    if name != "peliotre":
        # A relay's every write is an update of the terminal.
        return len(stamps) / (stamps[-1] - stamps[0]), 1.0
    # A frame's writes follow each other within microseconds; frames are at
    # least a frame time apart.
    starts = [stamps[0]] + [later for earlier, later in zip(stamps, stamps[1:]) if later - earlier > 0.004]
    if len(starts) < 2:
        return 0.0, float(len(stamps))
    return (len(starts) - 1) / (starts[-1] - starts[0]), len(stamps) / len(starts)


class Placement:
    """Cores of their own for the latency pass: one for this harness (and its
    reader), one for socat, two for the program, the same for every program.
    Where the scheduler places three processes that wake each other moves a
    p50 by more than the programs differ; pinned, each program meets the same
    wake-ups. None (no pinning) on a machine with fewer than five cores."""

    def __init__(self, wanted):
        free = sorted(os.sched_getaffinity(0) - {0})  # the first core takes most interrupts
        self.pinned = wanted and len(free) >= 4
        if self.pinned:
            self.harness, self.socat, self.program = {free[-1]}, {free[-2]}, {free[-3], free[-4]}
        else:
            self.harness = self.socat = self.program = None

    def describe(self):
        if not self.pinned:
            return "not pinned"
        return "pinned: harness %s, socat %s, program %s" % (
            sorted(self.harness), sorted(self.socat), sorted(self.program))


def pin(cores):
    if cores:
        os.sched_setaffinity(0, cores)


def percentiles(samples):
    """p50, p90, p99 of the samples (ms) and their number, or None when there are none."""
    if not samples:
        return None
    samples = sorted(samples)
    at = lambda share: samples[min(len(samples) - 1, int(len(samples) * share))]
    return at(0.5), at(0.9), at(0.99), len(samples)


# What the line-to-screen pass sends: characters no status line is made of,
# a different one each time so that the cell changes.
SCREEN_MARKS = b"{}|~^`"


def latency(work, peliotre, name, keys, placement):
    """Both ways through the program, each as percentiles (or None):
    key to line: a key written into the program's terminal until it arrives
    at the far end; line to screen: a byte written at the far end until the
    program's terminal gets it. The bytes come 30 ms apart, longer than a
    frame of a renderer that draws at most 60 frames a second, so that each
    one is an isolated event."""
    line = Line(work, placement.socat)
    command = dict(commands(peliotre, line.a, os.path.join(work, "dump-keys.txt")))[name]
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm")
    child = subprocess.Popen(["sh", "-c", "cd '%s' && exec %s" % (work, command)], stdin=slave, stdout=slave,
                             stderr=slave, env=env, start_new_session=True,
                             preexec_fn=lambda: (pin(placement.program), fcntl.ioctl(0, termios.TIOCSCTTY, 0)))
    os.close(slave)
    everywhere = os.sched_getaffinity(0)
    pin(placement.harness)  # the reader thread below inherits it
    running = True
    awaited = {"mark": None, "seen": None}
    seen = threading.Event()

    def drain():
        while running:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                mark = awaited["mark"]
                if mark is not None and mark in chunk:
                    awaited["seen"] = time.perf_counter()
                    awaited["mark"] = None
                    seen.set()

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    peer = os.open(line.b, os.O_RDWR | os.O_NOCTTY)
    to_line, to_screen = [], []
    try:
        time.sleep(2.0)
        while select.select([peer], [], [], 0.2)[0]:
            os.read(peer, 4096)
        for _ in range(keys):
            start = time.perf_counter()
            os.write(master, b"a")
            if not select.select([peer], [], [], 1.0)[0]:
                continue
            os.read(peer, 64)
            to_line.append((time.perf_counter() - start) * 1000)
            time.sleep(0.03)
        time.sleep(0.5)
        for i in range(keys):
            mark = SCREEN_MARKS[i % len(SCREEN_MARKS):][:1]
            seen.clear()
            awaited["mark"] = mark
            start = time.perf_counter()
            os.write(peer, mark)
            if seen.wait(1.0):
                to_screen.append((awaited["seen"] - start) * 1000)
            awaited["mark"] = None
            time.sleep(0.03)
    finally:
        running = False
        os.close(peer)
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
        reader.join()
        os.sched_setaffinity(0, everywhere)
        os.close(master)
        line.close()
    return to_line, to_screen


def report_latency(work, peliotre, names, keys, rounds, placement, failures):
    """The programs take turns over several rounds, so that a change in the
    shared machine's load falls on all of them alike."""
    print("latency, %s" % placement.describe())
    print("latency (ms), %d rounds     p50      p90      p99  samples" % rounds)
    samples = {name: ([], []) for name in names}
    for turn in range(rounds):
        for name in names[turn % len(names):] + names[:turn % len(names)]:
            to_line, to_screen = latency(work, peliotre, name, max(1, keys // rounds), placement)
            samples[name][0].extend(to_line)
            samples[name][1].extend(to_screen)
    found = {name: (percentiles(ways[0]), percentiles(ways[1])) for name, ways in samples.items()}
    for way, index in (("key to line", 0), ("line to screen", 1)):
        for name in names:
            result = found[name][index]
            if result is None:
                print("%-14s %-9s nothing arrived" % (way, name))
                continue
            print("%-14s %-9s %8.3f %8.3f %8.3f %6d" % ((way, name) + result))
        mine = found["peliotre"][index] if "peliotre" in found else None
        for other in names[1:]:
            theirs = found[other][index]
            if mine is None or theirs is None:
                continue
            print("  %s, peliotre / %s: p50 x%.2f, p90 x%.2f, p99 x%.2f" %
                  (way, other, mine[0] / theirs[0], mine[1] / theirs[1], mine[2] / theirs[2]))
        theirs = found.get("picocom", (None, None))[index]
        if mine is not None and theirs is not None:
            if mine[0] > theirs[0]:
                failures.append("%s p50 above picocom's" % way)
            if mine[2] > 1.5 * theirs[2]:
                failures.append("%s p99 above 1.5x picocom's" % way)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("peliotre")
    parser.add_argument("--megabytes", type=float, default=16)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keys", type=int, default=300)
    parser.add_argument("--trace-megabytes", type=float, default=2)
    parser.add_argument("--latency-rounds", type=int, default=3)
    parser.add_argument("--latency-only", action="store_true", help="skip the streams, measure the latencies only")
    parser.add_argument("--no-pin", action="store_true", help="let the scheduler place the latency pass's processes")
    args = parser.parse_args()
    peliotre = os.path.realpath(args.peliotre)
    work = tempfile.mkdtemp(prefix="peliotre-display-")
    failures = []
    try:
        streams, short = [], {}
        if not args.latency_only:
            streams = make_streams(work, args.megabytes)
            trace_dir = os.path.join(work, "short")
            os.mkdir(trace_dir)
            short = dict(make_streams(trace_dir, args.trace_megabytes))
        names = [name for name, _ in commands(peliotre, "", "")]
        if not args.latency_only:
            print("stream: %.0f MiB, medians of %d runs, 80x25 tmux pane" % (args.megabytes, args.runs))
            print("%-13s %-9s %8s %12s %12s %9s %13s" % ("stream", "program", "MB/s", "main CPU s/MB",
                                                     "all CPU s/MB", "frames/s", "writes/frame"))
        for stream_name, stream in streams:
            rows = {}
            for name in names:
                runs = [timed_pass(work, peliotre, name, stream, name == "peliotre") for _ in range(args.runs)]
                rate = statistics.median(r[0] for r in runs)
                main_cpu = statistics.median(r[1] for r in runs)
                all_cpu = statistics.median(r[2] for r in runs)
                frames, writes = frame_pass(work, peliotre, name, short[stream_name])
                rows[name] = (rate, main_cpu, all_cpu, frames, writes)
                print("%-13s %-9s %8.1f %12.4f %12.4f %9.0f %13.2f" % (stream_name, name, rate, main_cpu, all_cpu,
                                                                       frames, writes))
                if name == "peliotre":
                    for r in runs:
                        if r[3]:
                            failures.append("%s: pane rows %s differ from the screen model" % (stream_name, r[3]))
            if "peliotre" in rows:
                rate, main_cpu, all_cpu, frames, writes = rows["peliotre"]
                for other in names[1:]:
                    o = rows[other]
                    print("  peliotre / %s: MB/s x%.2f, main CPU per MB x%.2f, all CPU per MB x%.2f"
                          % (other, rate / o[0], main_cpu / o[1], all_cpu / o[2]))
                if "picocom" in rows:
                    if rate < 2.0 * rows["picocom"][0]:
                        failures.append("%s: MB/s below 2x picocom" % stream_name)
                    if all_cpu > 0.8 * rows["picocom"][2]:
                        failures.append("%s: CPU per MB of all threads above 0.8x picocom's" % stream_name)
                if frames > 61:
                    failures.append("%s: %.0f frames/s" % (stream_name, frames))
                if writes > 4:
                    failures.append("%s: %.2f writes per frame" % (stream_name, writes))
        report_latency(work, peliotre, names, args.keys, args.latency_rounds, Placement(not args.no_pin), failures)
        pane_checks = "the pane equals the screen model at the end of every run"
        print(pane_checks if not any("differ" in f for f in failures) else "")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("TARGET MISSED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
