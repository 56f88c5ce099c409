# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Checks and waits for the end-to-end scripts, and the scratch folder
each run takes place in."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import error as xerror


# How long a wait gives the program, the window manager and the server
# before it fails. On a machine loaded many times over, a step that takes
# milliseconds alone can take seconds; a wait ends as soon as what it waits
# for holds, so a long bound costs a passing run nothing.
PATIENCE = 30.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(probe, done, timeout=PATIENCE, interval=0.05):
    """Calls probe until done(result) holds or the time is up, and returns
    the last result: for a check that then tells what it saw."""
    end = time.monotonic() + timeout
    while True:
        result = probe()
        if done(result) or time.monotonic() > end:
            return result
        time.sleep(interval)


def wait_for(what, probe, timeout=PATIENCE, interval=0.05):
    """Calls probe until it returns something true, and returns that."""
    result = poll(probe, bool, timeout, interval)
    if not result:
        raise Failure(f"timed out waiting for {what}")
    return result


class Checklist:
    """Named checks that all run, each printed as it is made; `close` then
    fails once for all that did not hold."""

    def __init__(self):
        self.failures = []

    def verify(self, name, condition, message):
        print(("ok     " if condition else "FAILED ") + f"{name}: {message}", flush=True)
        if not condition:
            self.failures.append(f"{name}: {message}")
        return condition

    def close(self, where):
        if self.failures:
            raise Failure(f"{len(self.failures)} checks failed {where}: {'; '.join(self.failures)}")


def run_in_scratch(prefix, run):
    """Runs run(workdir) in a new scratch folder and removes it afterwards.
    Prints PASS and returns 0, or prints the failure with the tail of every
    log the run left (a sanitizer's report whole) and returns 1."""
    workdir = tempfile.mkdtemp(prefix=prefix)
    try:
        run(workdir)
    except (Failure, subprocess.SubprocessError, xerror.XError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for name in sorted(os.listdir(workdir)):
            if name.endswith(".log"):
                print(f"--- {name}", file=sys.stderr)
                text = open(os.path.join(workdir, name), errors="replace").read()
                # A sanitizer's report whole, from its first line; else the end.
                report = text.find("==ERROR: ")
                print(text[text.rfind("\n", 0, report) + 1:][:20000] if report >= 0 else text[-2000:],
                      file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS")
    return 0
