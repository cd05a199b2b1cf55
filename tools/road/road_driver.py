#!/usr/bin/env python3
"""The road test's driver: a private copy of a build's program tree, Xvfb with a window manager,
the run command's road (tools/market/run-market.sh) and xdotool, with what the steps of every
program share: finding windows by title, clicks and keys, screenshots, pixels, the trade
database and the programs' debug output. Deadlines grow for sanitizer trees.
"""

import configparser
import ctypes
import fcntl
import json
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools", "market"))

SCREEN = (1600, 900)
MAIN_TITLE = "雀弓操盘手"
BOX_TITLE = "ZEP期货交易"
# Message boxes: the system's caption, or the program's name when a box has none.
PROMPT_TITLES = ("温馨提示", "Zephdesk")
# The product the road trades: the run's clock is put into its session.
PRODUCT = "HSI"


class StepFailed(Exception):
    pass


def private_network():
    """Gives this process and what it starts a network of their own with only its loopback up,
    so another run on the machine (its ports, the programs' one-instance names, which live in
    the network's abstract sockets) cannot meet this one. False where that is not permitted."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet = 0x40000000
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with open("/proc/self/ns/net") as machines:
        if libc.unshare(clone_newnet) != 0:
            return False
        try:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
                request = bytearray(struct.pack("16sH22x", b"lo", 0))
                fcntl.ioctl(probe, siocgifflags, request)
                flags = struct.unpack_from("16sH", request)[1]
                fcntl.ioctl(probe, siocsifflags, struct.pack("16sH22x", b"lo", flags | iff_up))
        except OSError as error:
            libc.setns(machines.fileno(), clone_newnet)  # back to the machine's, loopback and all
            ctypes.set_errno(error.errno)
            return False
    return True


def setting(path, key):
    with open(path, encoding="utf-8") as source:
        for line in source:
            name, sep, value = line.partition("=")
            if sep and name.strip() == key:
                return value.strip()
    return ""


def sanitized(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith("SUITE_SANITIZE:") and line.strip().split("=", 1)[1]:
                    return True
    except OSError:
        pass
    return False


class Road:
    def __init__(self, build, shots):
        self.build = build
        self.slow = 4.0 if sanitized(build) else 1.0
        self.root = tempfile.mkdtemp(prefix="road-")
        self.out = os.path.join(self.root, "out")
        self.shots = shots
        self.count = 0
        self.processes = []
        self.run = None
        self.display = None
        self.log_path = os.path.join(self.root, "road.log")
        # The session the run's clock is put in (tools/market/run_support.py).
        self.session = PRODUCT + "/day"

    # ---- the set-up: a program tree of its own, a display, a window manager, the run road ----

    def lay_out(self):
        shutil.copytree(os.path.join(self.build, "out"), self.out, symlinks=True)
        # As on a fresh machine: no user has run the terminal here yet.
        for folder in ("user", "system/user", "config/DebugSettings.json"):
            path = os.path.join(self.out, folder)
            if os.path.isdir(path):
                shutil.rmtree(path)
        os.symlink(os.path.join(self.build, "bin"), os.path.join(self.root, "bin"))
        if os.path.isdir(self.shots):
            shutil.rmtree(self.shots)
        os.makedirs(self.shots)

    def start_display(self):
        if not private_network():
            print("road test: no network of its own here (%s); the road shares the machine's" %
                  os.strerror(ctypes.get_errno()))
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as source:
            number = source.readline().strip()
        if not number:
            raise StepFailed("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        DBUS_SESSION_BUS_ADDRESS=self.start_session_bus())
        self.env.pop("WAYLAND_DISPLAY", None)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(manager)
        self.wait("the window manager runs", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.output(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 20)

    def start_session_bus(self):
        """A desktop's session bus, which the toolkit asks for its accessibility bridge. Without
        one the bus library forks to launch a bus, and a sanitizer's forked child can deadlock
        on the allocator's lock before it runs anything: the program never shows its window."""
        if not shutil.which("dbus-daemon"):
            print("road test: no dbus-daemon here; the programs get no session bus")
            return "disabled:"
        # A socket of a random name (not in the road's folder, whose leftovers the close checks).
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
                                "--address", "unix:tmpdir=" + tempfile.gettempdir()],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise StepFailed("the session bus did not start")
        return address

    def start_road(self):
        # The developer switch of the debug output, which the steps read.
        env = dict(self.env, MARKET_SESSION=self.session, ZEPHDESK_DEBUG_OUTPUT="1")
        self.log = open(self.log_path, "wb")
        self.run = subprocess.Popen(["sh", os.path.join(SOURCE, "tools", "market", "run-market.sh"), self.root],
                                    env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def run_lock_free(self):
        """No process of an earlier run command holds its lock (the run command starts only then)."""
        path = os.path.join(self.root, "market", "run.lock")
        if not os.path.exists(path):
            return True
        with open(path, "a") as lock:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            fcntl.flock(lock, fcntl.LOCK_UN)
            return True

    # ---- helpers ----

    def output(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True).stdout

    def x(self, *args):
        return self.output(["xdotool"] + [str(a) for a in args]).strip()

    def wait(self, what, predicate, seconds):
        deadline = time.monotonic() + seconds * self.slow
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise StepFailed("%s: not within %d s" % (what, seconds * self.slow))
            if self.run is not None and self.run.poll() is not None:
                raise StepFailed("%s: the run command ended (%s)" % (what, self.run.returncode))
            time.sleep(0.25)

    def titled(self, program="Zephdesk_Sp"):
        """A program's shown windows with their titles (_NET_WM_NAME, which Qt always sets),
        tooltips and pop-up lists left out."""
        found = []
        for window in self.x("search", "--all", "--onlyvisible", "--class", program).split():
            values = {}
            for line in self.output(["xprop", "-id", window, "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE"]).splitlines():
                name, _, value = line.partition(" = ")
                values[name.split("(")[0]] = value.strip()
            kind = values.get("_NET_WM_WINDOW_TYPE", "").split(",")[0]
            if kind in ("_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY"):
                found.append((window, values.get("_NET_WM_NAME", "").strip('"')))
        return found

    def windows(self, title, program="Zephdesk_Sp"):
        """The program's shown windows whose title starts with `title`."""
        return [window for window, name in self.titled(program) if name.startswith(title)]

    def window(self, title, seconds=30, program="Zephdesk_Sp"):
        return self.wait("a window " + title, lambda: self.windows(title, program), seconds)[0]

    def origin(self, window):
        """Where the window's own area starts on the screen (a frame's title bar lies above)."""
        values = {}
        for line in self.output(["xwininfo", "-id", window]).splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def activate(self, window):
        self.x("windowactivate", "--sync", window)

    def click(self, window, x, y):
        self.x("windowactivate", "--sync", window)  # raised above the windows that cover it
        self.x("mousemove", "--window", window, x, y, "click", "1")
        time.sleep(0.3)

    def key(self, window, *keys):
        self.activate(window)
        self.x("key", "--clearmodifiers", *keys)
        time.sleep(0.3)

    def type_text(self, window, text):
        self.activate(window)
        self.x("type", "--delay", "60", text)

    def shot(self, name):
        if self.display is None or not os.path.isdir(self.shots):
            return None
        self.count += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.count, name))
        subprocess.run(["import", "-display", self.display, "-window", "root", path], env=self.env,
                       capture_output=True)
        return path

    def pixels(self, window, x, y, width, height):
        """A rectangle of a window as 8-bit RGB triples."""
        left, top = self.origin(window)
        return subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                               "%dx%d+%d+%d" % (width, height, left + x, top + y), "-depth", "8", "rgb:-"],
                              env=self.env, capture_output=True).stdout

    def tooltips(self, program):
        """The program's shown tooltips."""
        return [window for window in self.x("search", "--all", "--onlyvisible", "--class", program).split()
                if "_NET_WM_WINDOW_TYPE_TOOLTIP" in self.output(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"])]

    def rest_on_curve(self, window, rect, colour, program):
        """Rests the pointer on a curve's first point (the leftmost pixel of its colour in the
        window's rectangle) and waits for the program's tooltip of that point."""
        rgb = self.pixels(window, *rect)
        width = rect[2]
        found = [(i // 3 % width, i // 3 // width) for i in range(0, len(rgb) - 2, 3)
                 if all(abs(rgb[i + k] - colour[k]) <= 24 for k in range(3))]
        if not found:
            raise StepFailed("no curve of colour %s in %s" % (colour, rect))
        x, y = min(found)
        self.activate(window)
        self.x("mousemove", "--window", window, rect[0] + x, rect[1] + y)
        return self.wait("the curve's tooltip", lambda: self.tooltips(program), 10)

    def changes(self, window, rect, seconds):
        """Whether the rectangle of the window changes within `seconds`."""
        first = self.pixels(window, *rect)
        return self.wait("the picture changes", lambda: self.pixels(window, *rect) != first, seconds)

    def clock_offset(self):
        """Seconds the market's clock runs ahead (the run's clock-offset file; 0 without one)."""
        try:
            with open(os.path.join(self.root, "market", "run", "clock-offset"), encoding="utf-8") as source:
                return int(float(source.read().strip() or 0))
        except (OSError, ValueError):
            return 0

    def move_clock(self, seconds):
        """Moves the market's clock on; it never goes back, as quotes older than the last are not
        taken."""
        path = os.path.join(self.root, "market", "run", "clock-offset")
        ahead = self.clock_offset() + seconds
        # Written beside it and renamed: the publisher reads the file at every pass.
        with open(path + ".new", "w", encoding="utf-8") as target:
            target.write("%d\n" % ahead)
        os.replace(path + ".new", path)

    def log_text(self, name=None):
        """What a program wrote so far to its log system/error/<name> ("eval.txt", ...), in the
        programs' character set; without a name, the run's debug output, which reaches standard
        error in the locale's (UTF-8). Empty before anything was written."""
        path, encoding = (self.log_path, "utf-8") if name is None else (
            os.path.join(self.out, "system", "error", name), "gb18030")
        try:
            with open(path, "rb") as source:
                return source.read().decode(encoding, "replace")
        except OSError:
            return ""

    def log_lines(self, tag, name=None):
        """The lines of log_text(name) that hold `tag`."""
        return [line for line in self.log_text(name).splitlines() if tag in line]

    def business_requests(self):
        """What the sample market's business server was asked so far (its stand-in's record)."""
        config = configparser.ConfigParser(strict=False)
        config.read(os.path.join(self.out, "config", "config.ini"), encoding="utf-8")
        server = config["BusinessServer"]
        url = "http://%s:%s/__standin/requests" % (server["IP"], server["Port"])
        with urllib.request.urlopen(url, timeout=10) as reply:
            return json.load(reply)

    def database(self, query):
        path = os.path.join(self.out, "system", "user", self.account, "tradeData.db")
        if not os.path.exists(path):
            return []
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
                return db.execute(query).fetchall()
        except sqlite3.Error:
            return []

    def prompts(self):
        """The open message boxes."""
        return [w for w, name in self.titled() if name in PROMPT_TITLES]

    def answer_prompts(self):
        """Answers every open message box with its default button; how many there were."""
        boxes = self.prompts()
        for box in boxes:
            self.key(box, "Return")
        return len(boxes)

    def running(self, program, processes=None):
        """The processes of a program of the road's tree (its command lines), among `processes`
        when given (a list of processes_of_root)."""
        path = os.path.join(self.out, program)
        return [p for p in processes or self.processes_of_root()
                if (p + " ").split(": ", 1)[1].startswith(path + " ")]

    def start_program(self, button, program, title, seconds=30):
        """A click on a toolbar button of the main window starts a side program; its window with
        the title. A click that started nothing is said and given once more (the pointer's click
        can reach the window before it takes input); a program that ends, or shows another window
        first and keeps it (a message box), fails the step with what it showed."""
        window = main_window(self)
        self.click(window, *button)
        try:
            self.wait(program + " starts", lambda: self.running(program) or self.windows(title, program), 10)
        except StepFailed:
            print("road test: the click on the toolbar started no %s; clicked again" % program)
            self.click(window, *button)
        others_since = []
        def shown():
            found = self.windows(title, program)
            if found:
                return found
            others = [name for _, name in self.titled(program)]
            if not others:
                others_since.clear()
            elif not others_since:
                others_since.append(time.monotonic())
            elif time.monotonic() - others_since[0] > 10 * self.slow:
                raise StepFailed("%s shows %s instead of its window" % (program, others))
            if not self.running(program):
                raise StepFailed("%s ended before its window showed" % program)
            return None
        return self.wait("a window " + title, shown, seconds)[0]

    def report(self):
        """What a failed step leaves to read: the shown windows, the road's processes and the
        last lines of the programs' logs."""
        lines = ["shown windows:"]
        for window in self.x("search", "--all", "--onlyvisible", "--name", "").split():
            values = self.output(["xprop", "-id", window, "WM_CLASS", "_NET_WM_NAME"]).replace("\n", " ")
            if "WM_CLASS(" in values and "_NET_WM_NAME(" in values:
                lines.append("  " + " ".join(v.split(" = ", 1)[-1] for v in values.strip().splitlines()))
        processes = self.processes_of_root()
        lines.append("processes (pid: parent, state, what it waits in, its tracer):")
        for process in processes:
            pid = process.split(":")[0]
            try:
                with open("/proc/%s/stat" % pid) as source:
                    fields = source.read().rsplit(")", 1)[1].split()
                with open("/proc/%s/wchan" % pid) as source:
                    waits = source.read()
                with open("/proc/%s/status" % pid) as source:
                    tracer = next(line.split()[1] for line in source if line.startswith("TracerPid:"))
            except (OSError, StopIteration):
                continue
            lines.append("  %s: %s %s %s %s %s" % (pid, fields[1], fields[0], waits, tracer,
                                                  process.split(": ", 1)[1][:160]))
        # The threads of a side program that shows no window, where a debugger is at hand.
        for program in {p.split(": ", 1)[1].split()[0] for p in processes}:
            name = os.path.basename(program)
            if os.path.dirname(program) != self.out or name == "Zephdesk_Sp" or self.titled(name) or \
                    not shutil.which("gdb"):
                continue
            for process in self.running(name, processes)[:2]:
                stacks = self.output(["gdb", "-batch", "-p", process.split(":")[0], "-ex", "thread apply all bt 25"])
                lines.append("the threads of %s:" % process[:80])
                lines += ["  " + line for line in stacks.splitlines() if line.startswith(("#", "Thread"))][:300]
        folder = os.path.join(self.out, "system", "error")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if name.endswith((".txt", ".log")):
                lines.append("the last lines of %s:" % name)
                lines += ["  " + line for line in self.log_text(name).splitlines()[-8:]]
        return "\n".join(lines)

    def processes_of_root(self):
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) == os.getpid():
                continue
            try:
                with open("/proc/%s/cmdline" % name, "rb") as source:
                    line = source.read().replace(b"\0", b" ").decode("utf-8", "replace")
            except OSError:
                continue
            if self.root in line:
                found.append("%s: %s" % (name, line))
        return found

    def stop(self):
        if self.run is not None and self.run.poll() is None:
            os.killpg(self.run.pid, signal.SIGTERM)
            try:
                self.run.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.run.pid, signal.SIGKILL)
                self.run.wait()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "log", None):
            self.log.close()


def main_window(road):
    return road.window(MAIN_TITLE, 5)


def stacking(road):
    """The managed windows from the bottom of the stack to its top."""
    line = road.output(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in line.partition("#")[2].replace(",", " ").split()]


def ink(rgb):
    """How many pixels of a picture are not near black (the charts' background)."""
    return sum(1 for i in range(0, len(rgb) - 2, 3) if max(rgb[i], rgb[i + 1], rgb[i + 2]) > 80)


def steady(road, window, rect):
    """Waits until the rectangle stays the same for a second."""
    def same():
        first = road.pixels(window, *rect)
        time.sleep(1)
        return road.pixels(window, *rect) == first
    road.wait("the picture settles", same, 20)
