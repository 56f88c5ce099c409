#!/usr/bin/python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Xvfb on a display number that no other server holds.

Every X server a test starts comes from start_xvfb: the server takes the
lowest number that is free and writes it to a pipe once it accepts clients
(-displayfd), so that tests run side by side and beside other servers. It
keeps its settings when the last client leaves (-noreset): Qt reads Xft.dpi
from the server's resources.

Run as a script, it runs a command under such a server, with DISPLAY set,
and ends with the command's status:

    xserver.py [--screen 1280x1024] [--dpi 120] -- COMMAND [ARGUMENT...]"""

import argparse
import os
import select
import subprocess
import sys
import time

if __name__ == "__main__":
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Failure  # noqa: E402


def start_xvfb(screen="1280x1024", launch=None, timeout=30.0, depth=24):
    """Starts Xvfb with one screen of that size and depth, by
    launch(command, pass_fds=...) (subprocess.Popen with its output
    dropped by default), and returns the process and its display name
    once it accepts clients. Stops it where it gives no number."""
    launch = launch or (lambda command, **args: subprocess.Popen(
        command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **args))
    reader, writer = os.pipe()
    try:
        server = launch(["Xvfb", "-displayfd", str(writer), "-noreset", "-nolisten", "tcp",
                         "-screen", "0", f"{screen}x{depth}"], pass_fds=(writer,))
    finally:
        os.close(writer)
    number = b""
    end = time.monotonic() + timeout
    try:
        with os.fdopen(reader, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                if time.monotonic() > end:
                    raise Failure("Xvfb gave no display number")
                if select.select([pipe], [], [], 0.1)[0]:
                    chunk = pipe.read(16)
                    if not chunk:
                        raise Failure(f"Xvfb ended with status {server.wait()} before taking a display")
                    number += chunk
    except BaseException:
        server.kill()
        server.wait()
        raise
    return server, ":" + number.decode().strip()


def stop(process):
    """Ends a process by SIGTERM, and by SIGKILL where that is not enough."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--screen", default="1280x1024")
    parser.add_argument("--dpi", type=int, help="Xft.dpi in the server's resources")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command to run")
    try:
        server, display = start_xvfb(args.screen)
    except Failure as failure:
        sys.exit(f"xserver.py: {failure}")
    try:
        env = dict(os.environ, DISPLAY=display)
        if args.dpi:
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {args.dpi}\n", text=True, env=env, check=True)
        status = subprocess.run(command, env=env).returncode
    finally:
        stop(server)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
