#!/usr/bin/python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Start-up benchmark: starts the program again and again in an X server of
its own (Xvfb on a display number no other server holds, no window manager) and
prints how long it takes from starting the program to the end of the first
paint of the window, the processor time the program has used by then, and
its peak memory.

The first paint ends when the window's whole picture reaches the X server:
the benchmark watches the server's damage reports on every window the program
creates and takes the first one, after the window is mapped, that covers the
whole window. At that moment it reads the processor time of the program's
threads (schedstat, in nanoseconds: unlike the elapsed time, it hardly moves
with the machine's load) and its resident high-water mark (VmHWM). Each run
is then ended by SIGTERM.

Given several programs, it starts them in turn, one run of each a round, so
that a change in the machine's load falls on all of them alike, and prints
each one's figures and their ratios to the first one's:

    bench/startup/startup.py build/src/app/Compass build/bench/startup/compass-startup-floor"""

import argparse
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display
from Xlib.ext import damage

sys.dont_write_bytecode = True  # the test-support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from support.checks import Failure  # noqa: E402
from support.xserver import start_xvfb  # noqa: E402


def start_server(scratch, dpi):
    with open(os.path.join(scratch, "xvfb.log"), "w") as log:
        server, name = start_xvfb("1920x1200", lambda command, **args: subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, **args))
    connection = display.Display(name)
    root = connection.screen().root
    # What xrdb -merge would write: Qt reads Xft.dpi from it.
    root.change_property(connection.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                         f"Xft.dpi:\t{dpi}\n".encode())
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    return server, name, connection


def processor_ms(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
            total += int(schedstat.read().split()[0])
    return total / 1e6


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one_run(binary, env, connection, timeout):
    root = connection.screen().root
    watched = {}
    mapped = set()
    started = time.monotonic_ns()
    program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        while True:
            if not connection.pending_events():
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([connection.fileno()], [], [], left)[0]:
                    sys.exit("no first paint within %g s" % timeout)
            event = connection.next_event()
            now = time.monotonic_ns()
            if event.type == X.CreateNotify and event.parent == root:
                window = connection.create_resource_object("window", event.window)
                watched[event.window] = window.damage_create(damage.DamageReportRawRectangles)
                connection.flush()
            elif event.type == X.MapNotify and event.window in watched:
                mapped.add(event.window)
            elif event.type == connection.extension_event.DamageNotify and event.drawable in mapped:
                area, whole = event.area, event.drawable_geometry
                if area.width >= whole.width and area.height >= whole.height:
                    return (now - started) / 1e6, processor_ms(program.pid), peak_memory_kib(program.pid)
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait()
        # The server drops the damage records with the program's windows.
        connection.sync()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+", metavar="binary", help="a program to start")
    parser.add_argument("--runs", type=int, default=50, help="runs of each program")
    parser.add_argument("--dpi", type=int, default=120, help="Xft.dpi of the X server")
    parser.add_argument("--timeout", type=float, default=10)
    args = parser.parse_args()

    results = {binary: ([], [], []) for binary in args.binaries}
    with tempfile.TemporaryDirectory(prefix="compass-startup-") as scratch:
        try:
            server, name, connection = start_server(scratch, args.dpi)
        except Failure as failure:
            sys.exit(str(failure))
        try:
            if not connection.has_extension("DAMAGE"):
                sys.exit("the X server has no DAMAGE extension")
            connection.damage_query_version()
            # Some of the program's windows take no drawing (input only) and
            # refuse a damage record; they are not the ones painted.
            connection.set_error_handler(lambda error, request: None)
            runtime = os.path.join(scratch, "runtime")
            os.mkdir(runtime, 0o700)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": name, "HOME": scratch,
                   "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(scratch, "config")}
            for binary in args.binaries:
                one_run(binary, env, connection, args.timeout)  # caches warm
            for _ in range(args.runs):
                for binary in args.binaries:
                    for values, value in zip(results[binary], one_run(binary, env, connection, args.timeout)):
                        values.append(value)
        finally:
            connection.close()
            server.terminate()
            server.wait()

    def figures(values, unit, scale, first):
        ratio = f"  ({statistics.median(values) / statistics.median(first):.2f} x)" if first is not values else ""
        return (f"median {statistics.median(values) / scale:.1f} {unit}, "
                f"min {min(values) / scale:.1f} {unit}, max {max(values) / scale:.1f} {unit}{ratio}")

    together = f", interleaved, ratios to {args.binaries[0]}" if len(args.binaries) > 1 else ""
    print(f"at {args.dpi} dpi, {args.runs} runs each{together}")
    first = results[args.binaries[0]]
    for binary in args.binaries:
        times, processor, peaks = results[binary]
        print(binary)
        print(f"  start to end of first paint:  {figures(times, 'ms', 1, first[0])}")
        print(f"  processor time by then:       {figures(processor, 'ms', 1, first[1])}")
        print(f"  peak memory (VmHWM) by then:  {figures(peaks, 'MiB', 1024, first[2])}")


if __name__ == "__main__":
    main()
