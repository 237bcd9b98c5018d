"""An idle program, for whole_program.py: one VT session connected to a host that greeted it
and then says nothing, left alone for SECONDS (20). Beside it, in the same run, xterm with the
telnet client on the same kind of host (their figures together) and a bare Qt window
(bench/BareQtWindow.cpp), the floor of any Qt widget program. Each program is started, let
become idle, then measured twice over SECONDS: its CPU (nothing attached), and the system calls
it makes (strace -c -f attached to it and its children): all of them, the waits for the next
event or timer (poll and the like), and those that look at or open files. The figures are per
second of idle time."""

import os
import signal
import subprocess
import tempfile
import time

import whole_program as wp

# The calls that wait for the next event or timer.
WAITS = {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2"}
# The calls that look at, open or read the name of a file.
FILE_CALLS = {"open", "openat", "openat2", "stat", "lstat", "fstatat", "newfstatat", "statx",
              "access", "faccessat", "faccessat2", "readlink", "readlinkat"}


def system_calls(pids, seconds, home):
    """strace -c over the processes for the time: {call: count}."""
    strace = wp.need("strace")
    summary = os.path.join(home, "strace-summary")
    arguments = [strace, "-c", "-f", "-o", summary]
    for pid in pids:
        arguments += ["-p", str(pid)]
    tracer = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # strace attaches within a moment; the count runs from then.
    time.sleep(0.5)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(timeout=30)
    counts = {}
    with open(summary) as f:
        for line in f:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                try:
                    counts[fields[-1]] = int(fields[3])
                except ValueError:
                    pass
    return counts


def measure(client, env, accept, seconds, home):
    process = wp.spawn(client, env)
    try:
        accept()
        wp.wait_idle(process.pid)
        before = wp.tree_cpu(process.pid)
        time.sleep(seconds)
        cpu = (wp.tree_cpu(process.pid) - before) / seconds
        calls = system_calls(sorted(wp._tree(process.pid)), seconds, home)
        return cpu, {name: count / seconds for name, count in calls.items()}
    finally:
        wp.stop(process)


def bench_idle(termora, desktop, seconds):
    xterm = wp.need("xterm")
    telnet = wp.need("telnet")
    bare = wp.bare_qt_window(termora)
    figures = {}
    with tempfile.TemporaryDirectory() as home:
        env = wp.environment(desktop, home)
        greeting = wp.GreetingHost()
        for name, client, accept in [
            ("termora, VT", [termora, "Telnet", "127.0.0.1", str(greeting.port)],
             greeting.accept),
            ("xterm", [xterm, "-e", telnet, "127.0.0.1", str(greeting.port)], greeting.accept),
            ("bare Qt window", [bare], lambda: None),
        ]:
            figures[name] = measure(client, env, accept, seconds, home)
    print(f"idle: one session greeted and then left alone, {seconds} s; figures per second")
    for name, (cpu, calls) in figures.items():
        total = sum(calls.values())
        waits = sum(rate for call, rate in calls.items() if call in WAITS)
        files = sum(rate for call, rate in calls.items() if call in FILE_CALLS)
        print(f"  {name:28s} CPU {cpu * 1e3:7.3f} ms/s   system calls {total:7.1f}/s "
              f"(waits {waits:6.1f}, files {files:6.1f})")
        busiest = sorted(calls.items(), key=lambda item: -item[1])[:5]
        print("  " + " " * 28 + " most: " + ", ".join(f"{call} {rate:.1f}"
                                                       for call, rate in busiest))
    ours = figures["termora, VT"]
    for peer in ("xterm", "bare Qt window"):
        theirs = figures[peer]
        cpu_ratio = ours[0] / theirs[0] if theirs[0] > 0 else float("inf")
        call_ratio = (sum(ours[1].values()) / sum(theirs[1].values())
                      if sum(theirs[1].values()) > 0 else float("inf"))
        print(f"  ratio termora, VT / {peer}: CPU {cpu_ratio:.2f}, system calls {call_ratio:.2f}")
