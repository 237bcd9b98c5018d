"""Many sessions at once, for whole_program.py: SESSIONS (50) VT sessions in one program, each
taking MEGABYTES (1) of mixed text and colour through a telnet daemon on loopback at the same
moment. Termora opens them all at start (stored profiles that connect when the program starts);
beside it urxvt's daemon holds as many terminal windows (urxvtd, each window's telnet client
counting with it). Each session waits on a gate of its own (a FIFO) until every one is connected
and the program stands idle; then all gates open at once, and CPU and wall time run until the
program stands idle again. Each program runs RUNS (5) times: the figures are the medians, and
Termora's runs are listed, so that a run that took much more than the others shows."""

import os
import statistics
import subprocess
import tempfile
import time

import whole_program as wp


def session_program(home, data):
    """The telnet session's program: makes its gate, waits at it, writes the data, stays."""
    gates = os.path.join(home, "gates")
    os.makedirs(gates, exist_ok=True)
    program = os.path.join(home, "session.sh")
    with open(program, "w") as f:
        f.write(f"#!/bin/sh\ngate={gates}/$$\nmkfifo $gate\nread go < $gate\n"
                f"cat {data}\nexec sleep 600\n")
    os.chmod(program, 0o755)
    return program, gates


def termora_profiles(env, port, count):
    """Stored VT profiles that connect when the program starts, and no Connect dialog."""
    folder = os.path.join(env["XDG_DATA_HOME"], "Orvane", "Termora")
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        # Profiles are told apart by the letters of their names.
        name = "bench" + chr(97 + n // 26) + chr(97 + n % 26)
        with open(os.path.join(folder, name + ".tsp"), "w") as f:
            f.write(f"[Session Profile]\nName={name}\nHost=127.0.0.1,{port}\n"
                    "TerminalType=VT220,24,80,VT220,24,80\nHostOptions=1\n")
    settings = os.path.join(env["XDG_CONFIG_HOME"], "Orvane")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Termora.ini"), "w") as f:
        f.write("[Configuration]\nPreferences=60\n")


def run_sessions(start, count, gates, timeout=600.0):
    """Starts the program (start() returns its process), waits until `count` sessions wait at
    their gates and it stands idle, opens every gate, and returns CPU and wall time until it
    stands idle again."""
    for gate in os.listdir(gates):
        os.unlink(os.path.join(gates, gate))
    process = start()
    try:
        deadline = time.monotonic() + 120
        while len(os.listdir(gates)) < count:
            if time.monotonic() > deadline or process.poll() not in (None, 0):
                raise wp.failed(process, f"{len(os.listdir(gates))} of {count} sessions started")
            time.sleep(0.05)
        # Opening a FIFO for writing waits until its session has opened it for reading.
        writers = [open(os.path.join(gates, gate), "w") for gate in os.listdir(gates)]
        cpu_before, _ = wp.wait_idle(process.pid)
        start_time = time.monotonic()
        for writer in writers:
            writer.write("go\n")
            writer.close()
        cpu_after, last = wp.wait_idle(process.pid, timeout)
        return cpu_after - cpu_before, last - start_time
    finally:
        wp.stop(process)


def bench_sessions(termora, desktop, count, megabytes, runs):
    wp.need("telnet")
    urxvtd = wp.need("urxvtd")
    urxvtc = wp.need("urxvtc")
    figures = {}
    termora_runs = []
    with tempfile.TemporaryDirectory() as home:
        env = wp.environment(desktop, home)
        env["RXVT_SOCKET"] = os.path.join(home, "urxvtd.socket")
        data = os.path.join(home, "data.txt")
        wp.write_vt_file(data, megabytes)
        program, gates = session_program(home, data)
        daemon = wp.TelnetDaemon(program)
        try:
            termora_profiles(env, daemon.port, count)

            def start_termora():
                return wp.spawn([termora], env)

            def start_urxvt():
                # The daemon, then its windows; each urxvtc returns once its window is open. The
                # last run's daemon, killed, left its socket behind.
                if os.path.exists(env["RXVT_SOCKET"]):
                    os.unlink(env["RXVT_SOCKET"])
                process = wp.spawn([urxvtd, "-q", "-o"], env)
                deadline = time.monotonic() + 30
                while not os.path.exists(env["RXVT_SOCKET"]):
                    if time.monotonic() > deadline:
                        raise wp.failed(process, "urxvtd did not start")
                    time.sleep(0.02)
                for _ in range(count):
                    subprocess.run([urxvtc, "-e", "telnet", "127.0.0.1", str(daemon.port)],
                                      env=env, check=True)
                return process

            for _ in range(runs):
                termora_runs.append(run_sessions(start_termora, count, gates))
            urxvt_runs = [run_sessions(start_urxvt, count, gates) for _ in range(runs)]
        finally:
            daemon.close()
    for name, measured in (("termora", termora_runs), ("urxvt", urxvt_runs)):
        figures[name] = (statistics.median(run[0] for run in measured),
                         statistics.median(run[1] for run in measured))
    print(f"whole program, {count} sessions at once: {megabytes} MB each through a telnet daemon "
          f"on loopback, median of {runs} runs")
    wp.report(figures, "termora", ["urxvt"])
    cpus = [run[0] for run in termora_runs]
    print("  termora's runs, CPU: " + " ".join(f"{cpu:.3f}" for cpu in cpus)
          + f" s (slowest / fastest {max(cpus) / min(cpus):.2f})")
