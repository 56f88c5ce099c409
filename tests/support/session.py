# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""One X session for the end-to-end scripts: a real X server (Xvfb) on a
display number that no other server holds, a window manager that is ready to
manage windows, and the program started in it with a stand-in desktop opener.

    from support.checks import run_in_scratch
    from support.session import Session, close_window

    def run(workdir):
        with Session(workdir, dpi=120, screen="1280x1024", wm="openbox") as session:
            program = session.start_program(binary)   # logs to workdir/compass.log
            wid = session.find_window()                # the visible main window
            ...                                         # session.xdotool(...), session.output([...])
            session.opened()                            # the lines the stand-in xdg-open was given
            close_window(session, wid, program)        # a task bar's close; exit status 0
    sys.exit(run_in_scratch("compass-e2e-", run))

`Session.env` is the environment of everything started in the session: its
own DISPLAY, HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR inside the scratch
folder, and no Wayland or Qt scaling variables from outside. `wm` names one
of `WINDOW_MANAGERS`, or "weston" for a headless weston with its Xwayland
(see Session), or is None for a bare server. Every process started in the
session is stopped with the session, with whatever it started.

    session.x                 the test's own Xlib connection to the server
    session.screenshot()      the whole screen as a support.pixels.Image
    session.move_pointer(x, y)  returns once the pointer is there
    session.settle()          returns once the window manager has handled
                              every request and input event sent before it:
                              the fence for a check that it did not do
                              something
    Bus(session)              a D-Bus session bus with the accessibility
                              bus on it, switched on as a screen reader does

Needs python3-xlib (Debian's python3)."""

import os
import re
import shlex
import signal
import socket
import struct
import subprocess
import sys
import time

from Xlib import X, Xatom, Xutil, display as xdisplay, error as xerror, protocol

from support.checks import PATIENCE, Failure, check, poll, wait_for
from support.pixels import Image, grab
from support.xserver import start_xvfb

TITLE = "Compass Drawing Demo"


# How each window manager is started, and how the test knows that it has
# handled everything sent to it before: "frame request" where it answers
# _NET_REQUEST_FRAME_EXTENTS for a window it does not manage, "map" where
# only managing a window of the test's own shows it. openbox announces itself
# on the root window early in its start-up, and a window mapped before its
# event loop runs may never be managed: it is ready once it runs its start-up
# command, `{ready}` the file that this creates. The others are ready once
# they manage a window of the test's own. Compositing is off: Xvfb has no GPU.
# Files to put in HOME first come last: fluxbox's style would set a wallpaper
# that Xvfb's screen cannot show, and say so in a window of its own.
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable", "--startup", "touch {ready}"], "frame request", {}),
    "xfwm4": (["xfwm4", "--compositor=off", "--sm-client-disable"], "frame request", {}),
    "metacity": (["metacity", "--sm-disable", "--no-composite"], "frame request", {}),
    "icewm": (["icewm"], "frame request", {}),
    "fluxbox": (["fluxbox"], "map", {".fluxbox/overlay": "background: none\n"}),
    "kwin": (["dbus-run-session", "--", "env", "KWIN_COMPOSE=N", "kwin_x11", "--replace"], "map", {}),
    "mutter": (["dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"], "map", {}),
    "marco": (["marco", "--no-composite", "--sm-disable"], "frame request", {}),
    # twm places a window that asks for no place where the pointer is
    # clicked: the probe windows are placed at random instead. Its title bar
    # moves the window itself, not an outline drawn with the server grabbed.
    # Its default fonts are aliases that only some font packages provide;
    # "fixed" is one the X server always has.
    "twm": (["twm"], "map", {".twmrc": 'RandomPlacement\nNoGrabServer\nOpaqueMove\nMoveDelta 3\n'
                                       'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\n'
                                       'IconFont "fixed"\nIconManagerFont "fixed"\n'
                                       'Function "move-or-raise" { f.move f.deltastop f.raise }\n'
                                       'Button1 = : title : f.function "move-or-raise"\n'}),
    # awesome with its default configuration.
    "awesome": (["awesome"], "map", {}),
    # i3 without its bar, which would run i3status.
    "i3": (["i3"], "map", {"config/i3/config": "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n"}),
    # Tiling ones with their default configurations, and small floating ones.
    "spectrwm": (["spectrwm"], "map", {}),
    "xmonad": (["xmonad"], "map", {}),
    # bspwm has no desktop to put a window on until its start-up script
    # makes one.
    "bspwm": (["bspwm"], "map", {"config/bspwm/bspwmrc": "#!/bin/sh\nbspc monitor -d one\n"}),
    "dwm": (["dwm"], "map", {}),
    "evilwm": (["evilwm"], "map", {}),
    "cwm": (["cwm"], "map", {}),
    "pekwm": (["pekwm"], "map", {}),
    # The tests' own, which frames a window in a busy kwin's order every time.
    "lateframe": ([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lateframe_wm.py")],
                  "map", {}),
}


class Session:
    """An X server with a window manager, and the processes started in it.
    With wm="weston", a headless weston (a Wayland compositor drawing with
    pixman) whose Xwayland is the X server and weston the window manager;
    both WAYLAND_DISPLAY and DISPLAY are set then, and Qt takes Wayland
    unless QT_QPA_PLATFORM says otherwise. `scale` is weston's output scale,
    `depth` Xvfb's bits a pixel; `server` is the Xvfb process."""

    def __init__(self, workdir, dpi=120, screen="1280x1024", wm="openbox", scale=1, depth=24):
        self.workdir = workdir
        self.processes = []
        self._x = None
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_SCALE_FACTOR", "QT_FONT_DPI", "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS")}
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        self.wm = wm
        self._fence = "map"
        try:
            self.display = self._start_weston(screen, scale) if wm == "weston" else self._start_server(screen, depth)
            self.env["DISPLAY"] = self.display
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env, check=True)
            self._make_opener()
            if wm not in (None, "weston"):
                self._start_wm(wm)
        except BaseException:
            self.stop()
            raise

    def _start_wm(self, wm):
        command, self._fence, files = WINDOW_MANAGERS[wm]
        for path, text in files.items():
            path = os.path.join(self.workdir, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            if text.startswith("#!"):
                os.chmod(path, 0o755)
        ready = os.path.join(self.workdir, "wm-ready")
        manager = self.start([part.format(ready=shlex.quote(ready)) for part in command], wm)
        if "{ready}" in command[-1]:
            wait_for(f"{wm} to manage windows", lambda: os.path.exists(ready) or manager.poll() is not None, 30)
        else:
            end = time.monotonic() + 30
            while not self._managed_probe(timeout=1.0):
                check(manager.poll() is None and time.monotonic() < end, f"{wm} does not manage windows")
        check(manager.poll() is None, f"{wm} ended with status {manager.returncode}")

    def _start_weston(self, screen, scale):
        """Starts weston, and returns the X display that its Xwayland, started
        on the first X client, takes: weston picks a number no other server
        holds. Ready once its X window manager manages a window."""
        width, height = screen.split("x")
        self.env["WAYLAND_DISPLAY"] = "wayland-compass"  # in the session's own runtime folder
        log = os.path.join(self.workdir, "weston.log")
        weston = self.start(["weston", "--backend=headless-backend.so", "--use-pixman", "--no-config",
                             f"--width={width}", f"--height={height}", f"--scale={scale}", "--debug",
                             "--idle-time=0", "--socket=wayland-compass", "--xwayland", f"--log={log}"], "weston-out")

        def display():
            check(weston.poll() is None, f"weston ended with status {weston.returncode}")
            try:
                with open(log, errors="replace") as f:
                    found = re.search(r"xserver listening on display (:\d+)", f.read())
            except FileNotFoundError:
                return None
            return found and found.group(1)
        number = wait_for("weston's X display", display, timeout=30)
        self.env["DISPLAY"] = number
        wait_for("Xwayland", lambda: self.quiet(["xdpyinfo"]) == 0, timeout=30)
        # The number is weston's only while weston holds it: where its
        # Xwayland failed, another server may have taken it since.
        _check_served_by(number, weston, "weston's Xwayland")
        self.display = number
        end = time.monotonic() + 30
        while not self._managed_probe(timeout=1.0):
            check(weston.poll() is None and time.monotonic() < end, "weston does not manage X windows")
        return number

    def _managed_probe(self, timeout):
        """Maps a window of the test's own that takes no focus, and tells
        whether the window manager manages it (sets WM_STATE on it) in time."""
        probe = self.x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        try:
            probe.set_wm_name("probe")
            probe.set_wm_hints(flags=Xutil.InputHint, input=0)
            probe.change_property(self.atom("_NET_WM_USER_TIME"), Xatom.CARDINAL, 32, [0])
            probe.map()
            self.x.flush()
            state = self.atom("WM_STATE")
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                if probe.get_full_property(state, state) is not None:
                    return True
                time.sleep(0.02)
            return False
        finally:
            probe.destroy()
            self.x.sync()

    def _start_server(self, screen, depth):
        self.server, display = start_xvfb(screen, lambda command, **args: self.start(command, "xvfb", **args),
                                          depth=depth)
        return display

    def _make_opener(self):
        """A stand-in xdg-open first on the session's PATH that records what
        it is given, one line a call."""
        bindir = os.path.join(self.workdir, "bin")
        os.makedirs(bindir)
        self._record = os.path.join(self.workdir, "opened.txt")
        self._opener = os.path.join(bindir, "xdg-open")
        with open(self._opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> {shlex.quote(self._record)}\n')
        os.chmod(self._opener, 0o755)
        self.env["PATH"] = bindir + os.pathsep + self.env.get("PATH", "/usr/bin:/bin")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, command, name, env=None, **popen_args):
        """Starts command with its output in workdir/NAME.log, in a process
        group of its own, so that stopping it stops what it started."""
        popen_args.setdefault("stdin", subprocess.DEVNULL)
        with open(os.path.join(self.workdir, f"{name}.log"), "w") as log:
            process = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True, **popen_args)
        self.processes.append(process)
        return process

    def start_program(self, binary, *args, env=None):
        return self.start([binary, *args], "compass", env=env)

    def quiet(self, command):
        return subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def output(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30).stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True, timeout=30)

    def screenshot(self):
        """The whole screen in device pixels, or None where none could be
        taken: the X root window, or under weston its output, through
        weston's screenshooter (which it offers with --debug)."""
        if self.wm != "weston":
            return grab(self.env)
        shots = os.path.join(self.workdir, "shots")
        os.makedirs(shots, exist_ok=True)
        for old in os.listdir(shots):
            os.remove(os.path.join(shots, old))
        try:
            subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env, capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        taken = os.listdir(shots)
        if not taken:
            return None
        converted = subprocess.run(["convert", os.path.join(shots, taken[0]), "-depth", "8", "ppm:-"],
                                   capture_output=True, timeout=30)
        return Image.parse(converted.stdout) if converted.returncode == 0 else None

    def move_pointer(self, x, y):
        """Moves the pointer and returns once the server has it there, or
        at the screen's edge where the place is beyond it."""
        self.xdotool("mousemove", x, y)
        screen = self.x.screen()
        root = screen.root
        x, y = min(max(x, 0), screen.width_in_pixels - 1), min(max(y, 0), screen.height_in_pixels - 1)
        wait_for(f"the pointer at {x}, {y}", lambda: (lambda p: (p.root_x, p.root_y))(root.query_pointer()) == (x, y))

    def find_window(self, title=TITLE, timeout=PATIENCE):
        """The id of the first visible window of that title, as xdotool writes it."""
        return wait_for(f"the window {title!r}", lambda: self.output(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]).split()[:1], timeout)[0]

    def opened(self):
        """The lines the stand-in xdg-open was given, once every opener started
        so far has ended."""
        wait_for("the opener to end", lambda: not self._opener_running())
        try:
            with open(self._record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def _opener_running(self):
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if self._opener.encode() in f.read().split(b"\0"):
                        return True
            except OSError:
                pass
        return False

    @property
    def x(self):
        """A connection of the test's own to the session's server."""
        if self._x is None:
            self._x = xdisplay.Display(self.display)
        return self._x

    def atom(self, name):
        return self.x.intern_atom(name)

    def settle(self, timeout=PATIENCE):
        """Returns once the window manager has handled everything sent to it
        before: it handles its events in order, and answers a request for
        the frame of a window of the test's own by setting a property, or
        manages a window of the test's own (see WINDOW_MANAGERS)."""
        if self.wm is None:
            self.x.sync()
            return
        if self._fence == "map":
            check(self._managed_probe(timeout), f"{self.wm} did not manage a window in {timeout} s")
            return
        root = self.x.screen().root
        probe = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
        extents = self.atom("_NET_FRAME_EXTENTS")
        try:
            root.send_event(protocol.event.ClientMessage(
                window=probe, client_type=self.atom("_NET_REQUEST_FRAME_EXTENTS"), data=(32, [0] * 5)),
                event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.x.flush()
            wait_for(f"{self.wm} to answer a frame request",
                     lambda: probe.get_full_property(extents, Xatom.CARDINAL) is not None, timeout)
        finally:
            probe.destroy()
            self.x.flush()

    @staticmethod
    def _signal_group(process, sig):
        """Signals the process's group, or the process alone where it was
        started in the test's group (not through start())."""
        try:
            if os.getpgid(process.pid) == process.pid:
                os.killpg(process.pid, sig)
            else:
                process.send_signal(sig)
        except ProcessLookupError:
            pass

    def stop(self):
        if self._x is not None:
            try:
                self._x.close()
            except xerror.ConnectionClosedError:
                pass  # the server went first
            self._x = None
        # Newest first: the program, then the window manager, then the server;
        # each with what it started.
        for process in reversed(self.processes):
            if process.poll() is not None:
                continue  # its group may be gone, and its number taken
            self._signal_group(process, signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            # What it started may outlive it.
            self._signal_group(process, signal.SIGKILL)
            process.wait()
        self.processes = []


def _threads(pid):
    """Each thread of a process by its name, with the kernel function it
    sleeps in."""
    threads = []
    for task in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
        def read(name):
            try:
                with open(f"/proc/{pid}/task/{task}/{name}") as f:
                    return f.read().strip()
            except OSError:
                return "?"
        threads.append(f"{read('comm')} ({read('wchan')})")
    return ", ".join(threads)


def _check_served_by(display, owner, what):
    """Checks that the sockets of the X display, the file and the abstract
    one that Xlib and xcb try first, are held by a process of the owner's
    session (the owner was started as a session's leader): the peer of a
    connection to a listening socket is the process that listens on it."""
    number = display.lstrip(":")
    for address in (f"/tmp/.X11-unix/X{number}", f"\0/tmp/.X11-unix/X{number}"):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            try:
                connection.connect(address)
            except OSError:
                continue  # not offered there
            pid = struct.unpack("3i", connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                            struct.calcsize("3i")))[0]
        try:
            session = os.getsid(pid)
        except ProcessLookupError:
            session = None
        check(session == owner.pid, f"the X server on {display} is not {what}: "
              f"{address.lstrip(chr(0))} is served by process {pid}")


class Bus:
    """A D-Bus session bus with the accessibility bus launcher on it, and
    the bus switched on as a screen reader switches it on. The test's own
    process joins it too, for the AT-SPI bindings (support.atspi)."""

    def __init__(self, session):
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                  env=session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL, text=True)
        session.processes.append(daemon)
        address = daemon.stdout.readline().strip()
        check(address, "the session bus gave no address")
        session.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = session.display
        self.session = session
        session.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "at-spi-bus-launcher")
        wait_for("the accessibility bus", lambda: "true" in self.call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"))
        # Toolkits watch this and start talking on the accessibility bus.
        self.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                  "org.a11y.Status", "IsEnabled", "<true>")

    def call(self, dest, path, method, *args):
        return self.session.output(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                                    "--method", method, *args])


def close_window(session, wid, program, keyboard=False):
    """Closes the window as a task bar's close button does: asks the window
    manager (_NET_CLOSE_WINDOW), which asks the program (WM_DELETE_WINDOW);
    where there is no window manager, or one that offers no such request
    (weston, whose Xwayland takes no keys from the test either, and twm), the
    test asks the program itself. With keyboard, by the window manager's Alt+F4
    instead. (With the accessibility bus on, Qt keeps a copy of every key
    event until the bus answers for it, and leaks the copy of one still
    unanswered when the program ends, so that a key press makes the
    sanitizers' leak check fail at random there.) A busy machine may drop
    a key press: the request is made again while the window stays. Then
    checks that the program ends, with status 0, once its window has gone;
    where it does not, the failure tells where each of its threads waits."""
    window = session.x.create_resource_object("window", int(wid, 0))
    supported = session.x.screen().root.get_full_property(session.atom("_NET_SUPPORTED"), Xatom.ATOM)
    offered = session.wm != "weston" and supported is not None and \
        session.atom("_NET_CLOSE_WINDOW") in supported.value

    def gone():
        try:
            return window.get_attributes().map_state != X.IsViewable
        except xerror.BadWindow:
            return True
    for attempt in range(3):
        if not offered:
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=session.atom("WM_PROTOCOLS"),
                data=(32, [session.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask)
            session.x.flush()
        elif keyboard:
            session.xdotool("windowactivate", "--sync", wid)
            session.xdotool("key", "alt+F4")
        else:
            session.x.screen().root.send_event(protocol.event.ClientMessage(
                window=window, client_type=session.atom("_NET_CLOSE_WINDOW"), data=(32, [X.CurrentTime, 2, 0, 0, 0])),
                event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            session.x.flush()
        if poll(lambda: program.poll() is not None or gone(), bool, PATIENCE / 3):
            break
    check(program.poll() is not None or gone(), "the window did not close")
    closed = time.monotonic()
    try:
        program.wait(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end in the {time.monotonic() - closed:.1f} s after its window "
                      f"closed; its threads wait in {_threads(program.pid)}")
    print(f"the program ended {time.monotonic() - closed:.2f} s after its window closed", flush=True)
    check(program.returncode == 0, f"exit status {program.returncode} after closing")
