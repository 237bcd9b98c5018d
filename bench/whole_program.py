#!/usr/bin/env python3
"""Whole-program benchmarks: Termora beside the peer programs, on a virtual X server, in one run.

  3270     a scripted 3270 host sends RECORDS (2,000) full-screen 43 x 80 colour records (each an
           Erase/Write Alternate with a colour run every ten cells), then a Read Buffer; Termora
           and x3270 receive them in turn. CPU and wall time run from the first record until the
           program has answered the Read Buffer and stands idle (the last screen shown).
  vt       `cat` of MEGABYTES (50) of mixed text and colour through a telnet daemon on loopback
           (telnetd under socat), to Termora, xterm and urxvt (the last two with the telnet
           client, whose CPU counts with theirs); Termora also with half the bytes, for the time's
           growth with the size; and Termora on a stored session that logs every line into a file
           seven folders below its home, beside the same stored session without its log (the
           ratio of the two: a log should cost less than half again), with the system calls a
           logged line costs (strace -c over a smaller stream, logged less unlogged, a line).
  script   a loop of six simple statements (a sum, a concatenation, len, ucase, left and an If
           with a Goto) for ITERATIONS (50,000) turns, run by Termora's script language from
           /Script with no session; beside it the same loop in bash and in python3 (with ten and a
           hundred times the turns, for a measurable time). Termora's script waits on a gate (a FIFO read by a
           "command") once it has started, so the clock runs from the gate until it stands idle.
           The figures are per turn of the loop.
  sessions SESSIONS (50) VT sessions in one program taking MEGABYTES_EACH (1) at the same
           moment through the telnet daemon, RUNS (5) times, beside urxvt's daemon with as many
           windows (bench/many_sessions.py).
  idle     one VT session greeted and then left alone for SECONDS (20): CPU and system calls
           per second, beside xterm with the telnet client and a bare Qt window
           (bench/idle_program.py).
  startup  from the program's start until its window shows a connected session and it stands
           idle: Termora and xterm, each with a VT session to a host that greets it; Termora
           also with a 3270 session; and a bare Qt window (bench/BareQtWindow.cpp: an
           application, a main window and a label, shown; built beside Termora as
           bench/bench_bare_qt_window), the floor any Qt widget program starts from. The least
           CPU and wall time of three starts count (after one that fills the file caches).
           Beside it the shared libraries each has loaded.

The programs run in one desktop session: a virtual X server and a session bus of their own.
CPU is user and system time of the program and its descendants, by the scheduler's nanosecond
clock (/proc/PID/task/TID/schedstat); a start-up's total is the program's own resource use as
wait4 reports it when it is stopped, with its live descendants'. "Idle" is a half second in which
the program's CPU grew by at most 10 ms; its time is the end of the last 10 ms sample in which it
used more than 2 ms. Figures are printed with
the ratio Termora / peer; nothing is asserted. Usage:

  whole_program.py TERMORA [3270|vt|sessions|startup|idle|script|all] [--records N]
                   [--megabytes N] [--iterations N] [--sessions N] [--megabytes-each N] [--runs N]
                   [--seconds N]
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")
IDLE_WINDOW = 0.5
# Idle: at most this much CPU (seconds) in IDLE_WINDOW.
IDLE_CPU = 0.01
# A sample interval in which the program used more CPU than this (seconds) is one it worked in.
BUSY_CPU = 0.002
SAMPLE_INTERVAL = 0.01

# ---- processes and their CPU ----


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        data = f.read().decode("latin-1")
    # The command name may hold spaces: the fields start after its closing parenthesis.
    return data[data.rindex(")") + 2:].split()


def _tree(pid):
    """The process and its live descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parents[int(entry)] = int(_stat_fields(entry)[1])
            except (OSError, ValueError, IndexError):
                pass
    tree = {pid}
    grew = True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in tree and child not in tree:
                tree.add(child)
                grew = True
    return tree


def _live_seconds(pid):
    """CPU seconds of the process's live threads by the scheduler's own clock (nanoseconds, in
    /proc/PID/task/TID/schedstat), not the clock ticks of the stat file: a start of a few tens
    of milliseconds is a few ticks only."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0.0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def tree_cpu(pid):
    """Seconds of CPU of the process, its live descendants and the children they waited for (the
    last in clock ticks, as the kernel keeps them)."""
    seconds = 0.0
    for member in _tree(pid):
        seconds += _live_seconds(member)
        try:
            # cutime, cstime (fields 16 and 17 of stat).
            seconds += sum(int(v) for v in _stat_fields(member)[13:15]) / TICK
        except (OSError, ValueError, IndexError):
            pass
    return seconds


def wait_idle(pid, timeout=600.0):
    """Waits until the tree's CPU grows by at most IDLE_CPU in IDLE_WINDOW seconds. Returns the
    CPU then and the end of the last sample interval before the quiet window in which it worked
    (used more than BUSY_CPU), or the first sample's time when it worked in none."""
    samples = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = time.monotonic()
        cpu = tree_cpu(pid)
        samples.append((now, cpu))
        window = [s for s in samples if s[0] >= now - IDLE_WINDOW]
        if now - samples[0][0] >= IDLE_WINDOW and cpu - window[0][1] <= IDLE_CPU:
            last = samples[0][0]
            for (t0, c0), (t1, c1) in zip(samples, samples[1:]):
                if c1 > c0 + BUSY_CPU and t1 < now - IDLE_WINDOW:
                    last = t1
            return cpu, last
        if len(samples) > 4000:
            samples = samples[-2000:]
        time.sleep(SAMPLE_INTERVAL)
    raise RuntimeError("the program did not become idle")


def stop_counting(process):
    """Stops the program and returns its CPU seconds: the process's own resource use as wait4
    reports it (every thread, the children it waited for), and its live descendants'."""
    descendants = sum(_live_seconds(member) for member in _tree(process.pid) - {process.pid})
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        process.kill()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    return usage.ru_utime + usage.ru_stime + descendants


def shared_libraries(pid):
    libraries = set()
    try:
        with open(f"/proc/{pid}/maps") as f:
            for line in f:
                path = line.split()[-1] if len(line.split()) >= 6 else ""
                if ".so" in os.path.basename(path):
                    libraries.add(path)
    except OSError:
        pass
    return len(libraries)


def stop(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:
            process.kill()
    process.wait()


def spawn(arguments, env):
    """Starts a client in a session of its own; what it prints goes to a log in its HOME, shown
    when the run fails."""
    log = open(os.path.join(env["HOME"], "client.log"), "wb")
    process = subprocess.Popen(arguments, env=env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, start_new_session=True)
    process.log = log.name
    log.close()
    return process


def failed(process, what):
    with open(process.log, "rb") as f:
        printed = f.read()[-2000:].decode(errors="replace")
    return RuntimeError(f"{what}; the program printed:\n{printed}")


def need(program):
    path = shutil.which(program)
    if not path:
        sys.exit(f"whole_program: {program} is missing (tools/install-deps installs it)")
    return path


class DesktopSession:
    """What a desktop session gives its programs: an X display (Xvfb) and a session bus
    (dbus-daemon), so that no program starts looking for a bus that is not there."""

    def __init__(self):
        need("Xvfb")
        need("dbus-daemon")
        self.processes = []
        self.name = ":" + self._start(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
            "Xvfb")
        self.bus = self._start(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
                               "the session bus")

    def _start(self, arguments, what):
        """Starts a server that writes a line (its display or address) to a descriptor."""
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(
            [a.replace("{fd}", str(write)) for a in arguments], pass_fds=(write,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        os.close(write)
        line = b""
        while not line.endswith(b"\n"):
            chunk = os.read(read, 256)
            if not chunk:
                self.close()
                sys.exit(f"whole_program: {what} did not start")
            line += chunk
        os.close(read)
        return line.decode().strip()

    def close(self):
        for process in self.processes:
            stop(process)


def environment(desktop, home):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["DISPLAY"] = desktop.name
    env["DBUS_SESSION_BUS_ADDRESS"] = desktop.bus
    env["HOME"] = home
    for variable in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        folder = os.path.join(home, variable)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        env[variable] = folder
    return env


# ---- the hosts ----


def listener():
    """A listening socket on a free port of 127.0.0.1, and the port."""
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    return server, server.getsockname()[1]


ADDRESS_CODES = bytes([
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F])
# EBCDIC letters and digits.
EBCDIC_TEXT = bytes(list(range(0xC1, 0xCA)) + list(range(0xD1, 0xDA)) + list(range(0xE2, 0xEA))
                    + list(range(0xF0, 0xFA)))
IAC, SB, SE, WILL, DO, EOR = 0xFF, 0xFA, 0xF0, 0xFB, 0xFD, 0xEF
TTYPE, OPT_EOR, BINARY = 0x18, 0x19, 0x00


def sba(address):
    return bytes([0x11, ADDRESS_CODES[address // 64], ADDRESS_CODES[address % 64]])


def colour_record(number, rows=43, columns=80):
    """Erase/Write Alternate, WCC reset and restore, every cell written: runs of ten characters,
    each in the next of the seven colours; the text moves with the record's number."""
    out = bytearray([0x7E, 0xC3])
    for row in range(rows):
        out += sba(row * columns)
        for run in range(columns // 10):
            out += bytes([0x28, 0x42, 0xF1 + (row + run + number) % 7])
            for i in range(10):
                out.append(EBCDIC_TEXT[(number + row * 3 + run * 10 + i) % len(EBCDIC_TEXT)])
    return bytes(out) + bytes([IAC, EOR])


class Host3270:
    """Accepts one client at a time: negotiates TERMINAL-TYPE, END-OF-RECORD and BINARY, and
    waits for the benchmark to send."""

    def __init__(self):
        self.server, self.port = listener()

    def accept(self, timeout=60.0):
        self.server.settimeout(timeout)
        connection, _ = self.server.accept()
        connection.settimeout(timeout)
        received = bytearray()

        def until(pattern):
            while pattern not in received:
                chunk = connection.recv(65536)
                if not chunk:
                    raise RuntimeError("the client closed the connection")
                received.extend(chunk)

        connection.sendall(bytes([IAC, DO, TTYPE]))
        until(bytes([IAC, WILL, TTYPE]))
        connection.sendall(bytes([IAC, SB, TTYPE, 1, IAC, SE]))
        until(bytes([IAC, SB, TTYPE, 0]))
        until(bytes([IAC, SE]))
        connection.sendall(bytes([IAC, DO, OPT_EOR, IAC, WILL, OPT_EOR, IAC, DO, BINARY,
                                  IAC, WILL, BINARY]))
        until(bytes([IAC, WILL, BINARY]))
        return connection

    @staticmethod
    def read_buffer(connection):
        """Read Buffer; returns when the client's answer (ending with IAC EOR) came."""
        connection.sendall(bytes([0xF2, IAC, EOR]))
        received = bytearray()
        while not received.endswith(bytes([IAC, EOR])):
            chunk = connection.recv(65536)
            if not chunk:
                raise RuntimeError("the client closed the connection")
            received.extend(chunk)


def run_3270(client, env, host, records):
    process = spawn(client, env)
    try:
        try:
            connection = host.accept()
        except OSError:
            raise failed(process, f"{client[0]} did not connect")
        # Whatever it does at start is over before the clock starts.
        cpu_before, _ = wait_idle(process.pid)
        start = time.monotonic()
        for record in records:
            connection.sendall(record)
        Host3270.read_buffer(connection)
        answered = time.monotonic()
        cpu_after, last = wait_idle(process.pid)
        connection.close()
        return cpu_after - cpu_before, max(answered, last) - start
    finally:
        stop(process)


def termora_3270_profile(env, port, rows=43):
    """A stored session profile for the host (model 4 by default); returns its name."""
    name = f"bench3270-{rows}"
    folder = os.path.join(env["XDG_DATA_HOME"], "Orvane", "Termora")
    os.makedirs(folder, exist_ok=True)
    model = "IBM-3278-4-E" if rows == 43 else "IBM-3278-2-E"
    with open(os.path.join(folder, name + ".tsp"), "w") as f:
        f.write(f"[Session Profile]\nName={name}\n")
        f.write(f"Host=127.0.0.1,{port}\n")
        f.write(f"TerminalType=3279,24,80,{model},{rows},80\n")
    return name


def bench_3270(termora, desktop, count):
    x3270 = need("x3270")
    records = [colour_record(n) for n in range(count)]
    host = Host3270()
    figures = {}
    with tempfile.TemporaryDirectory() as home:
        env = environment(desktop, home)
        profile = termora_3270_profile(env, host.port)
        figures["termora"] = run_3270([termora, profile], env, host, records)
        figures["x3270"] = run_3270(
            [x3270, "-model", "3279-4", f"127.0.0.1:{host.port}"], env, host, records)
    print(f"whole program, 3270: {count} full-screen 43 x 80 colour records")
    report(figures, "termora", ["x3270"])


# ---- the VT run through a telnet daemon ----


def write_vt_file(path, megabytes):
    """Lines of text with colour changes, as a colourful listing shows them."""
    words = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta"]
    lines = []
    for n in range(4096):
        parts = []
        for w in range(10):
            word = words[(n + w * 3) % len(words)]
            if (n + w) % 3 == 0:
                parts.append(b"\x1b[3%dm%s\x1b[0m" % ((n + w) % 7 + 1, word))
            elif (n + w) % 5 == 0:
                parts.append(b"\x1b[1;4%dm%s\x1b[0m" % ((n + w) % 7 + 1, word))
            else:
                parts.append(word)
        lines.append(b"%06d " % n + b" ".join(parts) + b"\r\n")
    block = b"".join(lines)
    size = megabytes * 1024 * 1024
    with open(path, "wb") as f:
        written = 0
        while written < size:
            part = block[: size - written]
            f.write(part)
            written += len(part)


class TelnetDaemon:
    """telnetd under socat on loopback; each session runs `program` instead of a login."""

    def __init__(self, program):
        need("socat")
        if not os.path.exists("/usr/sbin/telnetd"):
            sys.exit("whole_program: /usr/sbin/telnetd is missing (tools/install-deps)")
        # socat listens on a port the system picks and says which among its notices (-d -d);
        # the rest of them is read away so that it never waits on a full pipe. Many sessions
        # connect at once: with socat's default backlog of 5 the kernel drops the last step of
        # some handshakes, and a client that waits for the host to speak first is left with a
        # connection socat never accepts.
        self.process = subprocess.Popen(
            ["socat", "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork,backlog=128",
             f"EXEC:/usr/sbin/telnetd -h -E {program},nofork"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self.port = 0
        for line in self.process.stderr:
            found = re.search(rb"listening on AF=2 127\.0\.0\.1:(\d+)", line)
            if found:
                self.port = int(found.group(1))
                break
        if not self.port:
            sys.exit("whole_program: the telnet daemon did not listen")
        threading.Thread(target=self.process.stderr.read, daemon=True).start()

    def close(self):
        stop(self.process)


def reach_gate(process, gate):
    """Waits until the client's side opens the gate (a FIFO) and the client stands idle; returns
    the gate open for writing and the client's CPU then."""
    # Opening the FIFO for writing waits for the reader to open it.
    opened = []
    opener = threading.Thread(target=lambda: opened.append(open(gate, "w")), daemon=True)
    opener.start()
    opener.join(60)
    if not opened:
        raise failed(process, "the program did not reach the gate")
    cpu, _ = wait_idle(process.pid)
    return opened[0], cpu


def run_gated(client, env, gate, timeout=600.0):
    """Starts the client, waits until it reached the gate, then opens the gate. Returns CPU and
    wall time from the gate until the client stands idle again."""
    process = spawn(client, env)
    try:
        opened, cpu_before = reach_gate(process, gate)
        start = time.monotonic()
        opened.write("go\n")
        opened.close()
        cpu_after, last = wait_idle(process.pid, timeout)
        return cpu_after - cpu_before, last - start
    finally:
        stop(process)


def termora_vt_profile(env, port, name, log=None):
    """A stored VT session to the host, logging into `log` from its start when given; returns its
    name."""
    folder = os.path.join(env["XDG_DATA_HOME"], "Orvane", "Termora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".tsp"), "w") as f:
        f.write(f"[Session Profile]\nName={name}\nHost=127.0.0.1,{port}\n")
        f.write("TerminalType=VT100,24,80,vt100,24,80\n")
        if log:
            # LoggingEnabled
            f.write(f"LogFile={log}\nHostOptions=64\n")
    return name


def count_calls_gated(client, env, gate, home):
    """Starts the client and waits at the gate as run_gated does, then counts the system calls of
    the client's processes (strace -c -f attached) from the gate until it stands idle: the total."""
    strace = need("strace")
    process = spawn(client, env)
    try:
        opened, _ = reach_gate(process, gate)
        summary = os.path.join(home, "strace-summary")
        arguments = [strace, "-c", "-f", "-o", summary]
        for pid in sorted(_tree(process.pid)):
            arguments += ["-p", str(pid)]
        tracer = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # strace attaches within a moment.
        time.sleep(1.0)
        opened.write("go\n")
        opened.close()
        wait_idle(process.pid)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(timeout=60)
        with open(summary) as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == "total":
                    return int(fields[3])
        raise RuntimeError("strace gave no total")
    finally:
        stop(process)


def bench_vt(termora, desktop, megabytes):
    telnet = need("telnet")
    xterm = need("xterm")
    urxvt = need("urxvt")
    figures = {}
    with tempfile.TemporaryDirectory() as home:
        env = environment(desktop, home)
        full = os.path.join(home, "full.txt")
        half = os.path.join(home, "half.txt")
        counted = os.path.join(home, "counted.txt")
        write_vt_file(full, megabytes)
        write_vt_file(half, megabytes // 2)
        write_vt_file(counted, 2)
        gate = os.path.join(home, "gate")
        os.mkfifo(gate)
        which = os.path.join(home, "which")
        program = os.path.join(home, "session.sh")
        with open(program, "w") as f:
            f.write(f"#!/bin/sh\nread go < {gate}\ncat \"$(cat {which})\"\nexec sleep 600\n")
        os.chmod(program, 0o755)
        log_folder = os.path.join(home, "one", "two", "three", "four", "five", "six", "seven")
        os.makedirs(log_folder)
        log = os.path.join(log_folder, "session.log")
        daemon = TelnetDaemon(program)
        try:
            def run(name, client, path):
                with open(which, "w") as f:
                    f.write(path)
                figures[name] = run_gated(client, env, gate)

            session = ["Telnet", "127.0.0.1", str(daemon.port)]
            stored = termora_vt_profile(env, daemon.port, "benchvt")
            logged = termora_vt_profile(env, daemon.port, "benchvtlogged", log)
            run("termora", [termora] + session, full)
            run("termora, half the bytes", [termora] + session, half)
            run("termora, stored session", [termora, stored], full)
            run("termora, logged", [termora, logged], full)
            logged_bytes = os.path.getsize(log)
            os.remove(log)
            run("xterm", [xterm, "-e", telnet, "127.0.0.1", str(daemon.port)], full)
            run("urxvt", [urxvt, "-e", telnet, "127.0.0.1", str(daemon.port)], full)
            calls = {}
            for name in (stored, logged):
                with open(which, "w") as f:
                    f.write(counted)
                calls[name] = count_calls_gated([termora, name], env, gate, home)
            with open(counted, "rb") as f:
                lines = f.read().count(b"\r\n")
        finally:
            daemon.close()
    print(f"whole program, VT: cat of {megabytes} MB through a telnet daemon on loopback")
    report(figures, "termora", ["xterm", "urxvt"])
    full_cpu, full_wall = figures["termora"]
    half_cpu, half_wall = figures["termora, half the bytes"]
    if half_wall > 0 and half_cpu > 0:
        print(f"  termora, {megabytes} MB / {megabytes // 2} MB: CPU {full_cpu / half_cpu:.2f}, "
              f"wall {full_wall / half_wall:.2f} (2.00 is linear)")
    print(f"  the logged session wrote {logged_bytes / 1e6:.1f} MB into a log seven folders below "
          f"its home (the goal: within 1.50 of the same session unlogged)")
    report(figures, "termora, logged", ["termora, stored session"], header=False)
    print(f"  system calls a logged line: {(calls[logged] - calls[stored]) / lines:.2f} "
          f"(strace -c over {lines} lines: {calls[logged]} logged, {calls[stored]} unlogged)")


# ---- start-up ----


class GreetingHost:
    """A Telnet host that greets every client with a line of text and keeps the connection."""

    def __init__(self):
        self.server, self.port = listener()
        self.connections = []

    def accept(self, timeout=60.0):
        self.server.settimeout(timeout)
        connection, _ = self.server.accept()
        connection.sendall(b"Welcome to the start-up benchmark.\r\n$ ")
        self.connections.append(connection)


def run_startup(client, env, accept):
    begin = time.monotonic()
    process = spawn(client, env)
    try:
        accept()
        _, last = wait_idle(process.pid)
        libraries = shared_libraries(process.pid)
        # Its CPU from the start: the process's own count, as it ends.
        return stop_counting(process), last - begin, libraries
    finally:
        stop(process)


def bare_qt_window(termora):
    """The bare Qt window program of the build Termora comes from."""
    build = os.path.dirname(os.path.dirname(os.path.dirname(termora)))
    program = os.path.join(build, "bench", "bench_bare_qt_window")
    if not os.access(program, os.X_OK):
        sys.exit(f"whole_program: {program} is missing (cmake --build {build} "
                 "--target bench_bare_qt_window)")
    return program


def bench_startup(termora, desktop):
    xterm = need("xterm")
    telnet = need("telnet")
    bare = bare_qt_window(termora)
    figures = {}
    libraries = {}
    with tempfile.TemporaryDirectory() as home:
        env = environment(desktop, home)
        greeting = GreetingHost()
        host3270 = Host3270()
        profile = termora_3270_profile(env, host3270.port, rows=24)
        for name, client, accept in [
            ("termora, VT", [termora, "Telnet", "127.0.0.1", str(greeting.port)],
             greeting.accept),
            ("termora, 3270", [termora, profile],
             lambda: greeting.connections.append(host3270.accept())),
            ("xterm", [xterm, "-e", telnet, "127.0.0.1", str(greeting.port)], greeting.accept),
            ("bare Qt window", [bare], lambda: None),
        ]:
            # The first start of each fills the file caches; of the next three the fastest counts.
            run_startup(client, env, accept)
            runs = [run_startup(client, env, accept) for _ in range(3)]
            cpu, wall, count = min(runs, key=lambda run: run[1])
            figures[name] = (min(run[0] for run in runs), wall)
            libraries[name] = count
    print("start-up to the first painted session")
    report(figures, "termora, VT", ["xterm"])
    report(figures, "termora, 3270", ["xterm"], header=False)
    report(figures, "bare Qt window", ["xterm"], header=False)
    report(figures, "termora, VT", ["bare Qt window"], header=False)
    report(figures, "termora, 3270", ["bare Qt window"], header=False)
    for name, count in libraries.items():
        print(f"  shared libraries loaded, {name}: {count}")


# ---- the script loop ----

SCRIPT_LOOP = """command "read go < {gate}"
$i = 0
top:
$i = $i + 1
$s = "line " & $i
len $n,$s
ucase $u,$s
left $l,$s,3
if $i < {count} then goto top:
"""

BASH_LOOP = """i=0
while :; do
  i=$((i + 1)); s="line $i"; n=${{#s}}; u=${{s^^}}; l=${{s:0:3}}
  if (( i < {count} )); then continue; fi
  break
done
"""

PYTHON_LOOP = """i = 0
while True:
    i = i + 1; s = "line " + str(i); n = len(s); u = s.upper(); l = s[:3]
    if i < {count}: continue
    break
"""


def child_seconds(arguments, env):
    """CPU and wall seconds of a program run to its end."""
    before = os.times()
    start = time.monotonic()
    subprocess.run(arguments, env=env, check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system
                                                          - before.children_system)
    return cpu, wall


def interpreter_loop(program, source, count, env):
    """Seconds per turn of the loop: a run of `count` turns less a run of none (the start)."""
    runs = []
    for turns in (count, 0):
        cpu, wall = min((child_seconds(program + ["-c", source.format(count=turns)], env)
                         for _ in range(3)), key=lambda run: run[1])
        runs.append((cpu, wall))
    return ((runs[0][0] - runs[1][0]) / count, (runs[0][1] - runs[1][1]) / count)


def termora_loop(termora, env, home, count):
    gate = os.path.join(home, "script-gate")
    if os.path.exists(gate):
        os.unlink(gate)
    os.mkfifo(gate)
    path = os.path.join(home, "loop.tsc")
    with open(path, "w") as f:
        f.write(SCRIPT_LOOP.format(gate=gate, count=count))
    cpu, wall = run_gated([termora, "/Script", path], env, gate, timeout=3600)
    return cpu / count, wall / count


def bench_script(termora, desktop, count):
    bash = need("bash")
    python = need("python3")
    figures = {}
    with tempfile.TemporaryDirectory() as home:
        env = environment(desktop, home)
        figures["termora"] = termora_loop(termora, env, home, count)
        figures["bash"] = interpreter_loop([bash, "--norc", "--noprofile"], BASH_LOOP,
                                           count * 10, env)
        figures["python3"] = interpreter_loop([python, "-S"], PYTHON_LOOP, count * 100, env)
    print(f"whole program, script loop: six statements a turn, {count} turns (bash "
          f"{count * 10}, python3 {count * 100}); figures per turn")
    for name, (cpu, wall) in figures.items():
        print(f"  {name:28s} CPU {cpu * 1e6:8.2f} us  wall {wall * 1e6:8.2f} us")
    report(figures, "termora", ["bash", "python3"], header=False)


# ---- output ----


def report(figures, ours, peers, header=True):
    if header:
        for name, (cpu, wall) in figures.items():
            print(f"  {name:28s} CPU {cpu:8.3f} s   wall {wall:8.3f} s")
    for peer in peers:
        cpu, wall = figures[ours]
        peer_cpu, peer_wall = figures[peer]
        cpu_ratio = cpu / peer_cpu if peer_cpu > 0 else float("inf")
        wall_ratio = wall / peer_wall if peer_wall > 0 else float("inf")
        print(f"  ratio {ours} / {peer}: CPU {cpu_ratio:.2f}, wall {wall_ratio:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("termora")
    parser.add_argument("which", nargs="?", default="all",
                        choices=["3270", "vt", "sessions", "startup", "idle", "script", "all"])
    parser.add_argument("--records", type=int, default=2000)
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--iterations", type=int, default=50000)
    parser.add_argument("--sessions", type=int, default=50)
    parser.add_argument("--megabytes-each", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=20)
    arguments = parser.parse_args()
    termora = os.path.abspath(arguments.termora)
    desktop = DesktopSession()
    try:
        if arguments.which in ("startup", "all"):
            bench_startup(termora, desktop)
        if arguments.which in ("idle", "all"):
            from idle_program import bench_idle
            bench_idle(termora, desktop, arguments.seconds)
        if arguments.which in ("3270", "all"):
            bench_3270(termora, desktop, arguments.records)
        if arguments.which in ("vt", "all"):
            bench_vt(termora, desktop, arguments.megabytes)
        if arguments.which in ("sessions", "all"):
            from many_sessions import bench_sessions
            bench_sessions(termora, desktop, arguments.sessions, arguments.megabytes_each,
                           arguments.runs)
        if arguments.which in ("script", "all"):
            bench_script(termora, desktop, arguments.iterations)
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
