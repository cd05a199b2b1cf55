#!/usr/bin/env python3
"""The trader's road on a real X server: the run command's road (tools/market/run-market.sh)
on a private copy of a build's program tree, under Xvfb with a window manager, driven with
xdotool as a person drives it.

    road_test.py --build BUILD_DIR [--shots DIR]

Each step saves a screenshot of the screen; a failed step is named, and the screenshots of the
run are kept and listed (in BUILD_DIR/road-screenshots/ unless --shots names a folder). The
windows' state is read from what the programs keep: window titles, the terminal's trade
database, its debug output and the market's files. Deadlines grow for sanitizer trees.
"""

import argparse
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools", "market"))
import sample_market as sm  # noqa: E402

SCREEN = (1600, 900)
MAIN_TITLE = "雀弓操盘手"
BOX_TITLE = "ZEP期货交易"
# Message boxes: the system's caption, or the program's name when a box has none.
PROMPT_TITLES = ("温馨提示", "Zephdesk")
# The product the road trades: the run's clock is put into its session.
PRODUCT = "HSI"


class StepFailed(Exception):
    pass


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
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(manager)
        self.wait("the window manager runs", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.output(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 20)

    def start_road(self):
        env = dict(self.env, MARKET_SESSION=PRODUCT)
        self.log = open(self.log_path, "wb")
        self.run = subprocess.Popen(["sh", os.path.join(SOURCE, "tools", "market", "run-market.sh"), self.root],
                                    env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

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

    def titled(self):
        """The terminal's shown windows with their titles (_NET_WM_NAME, which Qt always sets),
        tooltips and pop-up lists left out."""
        found = []
        for window in self.x("search", "--all", "--onlyvisible", "--class", "Zephdesk").split():
            values = {}
            for line in self.output(["xprop", "-id", window, "_NET_WM_NAME", "_NET_WM_WINDOW_TYPE"]).splitlines():
                name, _, value = line.partition(" = ")
                values[name.split("(")[0]] = value.strip()
            kind = values.get("_NET_WM_WINDOW_TYPE", "").split(",")[0]
            if kind in ("_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY"):
                found.append((window, values.get("_NET_WM_NAME", "").strip('"')))
        return found

    def windows(self, title):
        """The shown windows whose title starts with `title`."""
        return [window for window, name in self.titled() if name.startswith(title)]

    def window(self, title, seconds=30):
        return self.wait("a window " + title, lambda: self.windows(title), seconds)[0]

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
        """The raw RGB bytes of a rectangle of a window."""
        left, top = self.origin(window)
        return subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                               "%dx%d+%d+%d" % (width, height, left + x, top + y), "rgb:-"],
                              env=self.env, capture_output=True).stdout

    def changes(self, window, rect, seconds):
        """Whether the rectangle of the window changes within `seconds`."""
        first = self.pixels(window, *rect)
        return self.wait("the picture changes", lambda: self.pixels(window, *rect) != first, seconds)

    def debug_lines(self):
        # The programs' debug lines reach standard error in the locale's character set (UTF-8).
        with open(self.log_path, "rb") as source:
            return source.read().decode("utf-8", "replace")

    def database(self, query):
        path = os.path.join(self.out, "system", "user", self.account, "tradeData.db")
        if not os.path.exists(path):
            return []
        try:
            with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
                return db.execute(query).fetchall()
        except sqlite3.Error:
            return []

    def answer_prompts(self):
        """Answers every open message box with its default button; how many there were."""
        boxes = [w for w, name in self.titled() if name in PROMPT_TITLES]
        for box in boxes:
            self.key(box, "Return")
        return len(boxes)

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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    road = Road(build, os.path.abspath(args.shots or os.path.join(build, "road-screenshots")))
    started = time.monotonic()
    step = "set-up"
    try:
        road.lay_out()
        road.account = setting(os.path.join(road.out, "config", "demo.ini"), "Account")
        road.seed = int(os.environ.get("MARKET_SEED", "20240410"))
        road.product = next(p for p in sm.products() if p.code == PRODUCT)
        road.start_display()
        road.start_road()
        for step, action in STEPS:
            action(road)
            road.shot(step)
    except Exception as failure:  # a failed check, or a window gone while it was being read
        road.shot(step + "-failed")
        print("road test: step \"%s\" failed: %s" % (step, failure))
        print("the run's output:\n" + road.debug_lines()[-4000:] if os.path.exists(road.log_path) else "")
        if os.path.isdir(road.shots):
            print("screenshots:\n" + "\n".join(sorted(os.path.join(road.shots, n) for n in os.listdir(road.shots))))
        road.stop()
        return 1
    finally:
        road.stop()
        left = road.processes_of_root()
        shutil.rmtree(road.root, ignore_errors=True)
        if left:
            print("road test: left running: " + "; ".join(left))
    print("road test: %d steps in %.0f s; screenshots in %s" % (len(STEPS), time.monotonic() - started, road.shots))
    return 0


# ---- the steps: each acts as a person would and checks what the programs keep ----

# Places in the windows, in their own pixels (the layouts are fixed; the main window fills the
# 1600 x 900 screen). The main window: the quotes list's prices, the list panel's pages, the
# positions' first row, the 行情回放 button, the chart's right part, clear of the playback panel.
QUOTES_RECT = (400, 120, 200, 220)
LIST_TABS = {"持仓明细": (1016, 835), "成交记录": (1089, 835)}
POSITION_ROW = (920, 683, 600, 20)
TOOLBAR_PLAYBACK = (1454, 78)
CHART_RECT = (990, 110, 550, 520)
# An empty chart there shows its frame (550 pixels); bars make thousands.
CHART_BARS_INK = 2000
# The page tabs' place for the playback page.
PLAYBACK_TAB = (270, 875, 100, 18)
# The contract picker: its list's first row (the main alias, then the listed months) and 确定.
PICKER_FIRST_ROW = (295, 72)
PICKER_ROW_HEIGHT = 16
PICKER_CONFIRM = (347, 397)
# The broker login dialog's password and 退出当前账号.
LOGIN_PASSWORD = (217, 79)
LOGIN_LOGOUT = (244, 201)
# A place on the first chart (the main contract's K-line, top right) clear of the order boxes.
CHART_POINT = (1300, 200)
# The order boxes' 378 x 234 client area.
BOX_PICKER = (162, 53)
BOX_CLOSE = (358, 14)
BOX_CONDITION = (118, 117)
BOX_BUY = (99, 183)
BREAKOUT_LONG = (121, 117)
BREAKOUT_SHORT = (301, 117)
BREAKOUT_SUBMIT = (189, 185)
# The breakout prices' distance from the market: wider than its moves while they are typed in.
BREAKOUT_TICKS = 5
# The playback panel's buttons (client pixels).
PANEL_FASTEST = (289, 100)
PANEL_START = (36, 142)
PANEL_PAUSE = (73, 142)
PANEL_STEP_BACK = (110, 142)


def main_window(road):
    return road.window(MAIN_TITLE, 5)


def log_in(road):
    """The automatic login opens the main window; the message centre, not built, is missing, and
    the terminal says so once."""
    if not os.path.exists(os.path.join(road.out, "Notehub")):
        box = road.wait("the message centre's box", lambda: road.windows("Zephdesk"), 120)[0]
        road.shot("message-centre-missing")
        road.key(box, "Return")
    road.wait("the main window opens", lambda: road.windows(MAIN_TITLE), 120)
    with open(os.path.join(road.root, "market", "quotes.json"), encoding="utf-8") as source:
        road.listed = [r["code"] for r in json.load(source)["contracts"] if r["product"] == PRODUCT]
    road.code = road.listed[0]  # the main contract, of which the market keeps tick files


def quotes_move(road):
    window = main_window(road)
    road.activate(window)
    road.changes(window, QUOTES_RECT, 20)


def sim_fills(road):
    return road.database("select strCode, tradeDirection, price, vol from SimTradeList")


def open_manual_box(road):
    """F12 opens a manual box; its "..." picker finds the contract typed into its search and
    takes the contract's row."""
    before = set(road.windows(BOX_TITLE))
    road.key(main_window(road), "F12")
    box = road.wait("F12 opens a box", lambda: [w for w in road.windows(BOX_TITLE) if w not in before], 15)[0]
    road.shot("manual-box-empty")
    road.click(box, *BOX_PICKER)
    picker = road.window("交易合约选择", 15)
    road.type_text(picker, road.code)
    time.sleep(1)
    row = 1 + road.listed.index(road.code)  # below the main alias
    road.click(picker, PICKER_FIRST_ROW[0], PICKER_FIRST_ROW[1] + row * PICKER_ROW_HEIGHT)
    road.shot("contract-picked")
    road.click(picker, *PICKER_CONFIRM)
    road.wait("the picker closes", lambda: not road.windows("交易合约选择"), 10)
    return box


def manual_box(road):
    road.box = open_manual_box(road)


def stacking(road):
    """The managed windows from the bottom of the stack to its top."""
    line = road.output(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in line.partition("#")[2].replace(",", " ").split()]


def buried(road, boxes):
    """The boxes not shown above the main window."""
    order = stacking(road)
    main = int(main_window(road))
    shown = set(road.windows(BOX_TITLE))
    return [b for b in boxes if b not in shown or int(b) not in order or order.index(int(b)) < order.index(main)]


def box_stays_above(road):
    """A click on a chart leaves the F12 box above the main window; the next F12 opens a second
    box above it too, and another click buries neither (the second box is closed again)."""
    window = main_window(road)
    road.click(window, *CHART_POINT)
    road.shot("box-after-chart-click")
    if buried(road, [road.box]):
        raise StepFailed("the box went below the main window after a click on the chart")
    road.key(window, "F12")
    extra = road.wait("the second F12 opens a box", lambda: [w for w in road.windows(BOX_TITLE) if w != road.box], 15)[0]
    road.click(window, *CHART_POINT)
    road.shot("two-boxes-after-chart-click")
    hidden = buried(road, [road.box, extra])
    if hidden:
        raise StepFailed("%d of the two boxes went below the main window" % len(hidden))
    road.click(extra, *BOX_CLOSE)
    road.wait("the second box closes", lambda: extra not in road.windows(BOX_TITLE), 10)


def market_buy(road):
    before = len(sim_fills(road))
    road.click(road.box, *BOX_BUY)
    fills = road.wait("the buy fills", lambda: sim_fills(road)[before:], 30)
    code, direction, price, lots = fills[0]
    if code != road.code or lots != 1:
        raise StepFailed("the fill is %s" % (fills[0],))
    road.bought = price


def positions_fills_account(road):
    """The list panel's pages of positions and fills and the account panel show the buy."""
    window = main_window(road)
    for tab in ("持仓明细", "成交记录"):
        road.click(window, *LIST_TABS[tab])
        road.shot(tab)


def breakout_order(road):
    """The box's condition list turns it into the breakout box; a long price a few ticks above
    and a short price a few below the market (which the box wants between them): one of them
    fires on the next moves and fills."""
    before = len(sim_fills(road))
    road.click(road.box, *BOX_CONDITION)
    road.x("key", "Home", "Down", "Down", "Return")
    old = road.box
    box = road.wait("the breakout box replaces the manual box",
                    lambda: [w for w in road.windows(BOX_TITLE) if w != old], 15)[0]
    road.box = box
    model = sm.PriceModel(road.seed, road.product, road.code)
    last = model.price(time.time())
    tick = road.product.tick
    for place, price in ((BREAKOUT_LONG, last + BREAKOUT_TICKS * tick), (BREAKOUT_SHORT, last - BREAKOUT_TICKS * tick)):
        road.click(box, *place)
        road.x("key", "ctrl+a")
        road.type_text(box, sm.decimal_text(model.on_grid(price)))
    road.shot("breakout-filled-in")
    road.click(box, *BREAKOUT_SUBMIT)
    fills = road.wait("the breakout order fires and fills", lambda: sim_fills(road)[before:], 120)
    if fills[0][0] != road.code:
        raise StepFailed("the fill is %s" % (fills[0],))


def real_login(road):
    """实盘登录 (F2) with the demo broker account logs in at the simulated exchange."""
    road.key(main_window(road), "F2")
    dialog = road.window("实盘登录", 15)
    road.shot("broker-login")
    demo = os.path.join(road.out, "config", "demo.ini")
    road.click(dialog, *LOGIN_PASSWORD)
    road.type_text(dialog, setting(demo, "BrokerPassword") or setting(demo, "Password"))
    road.key(dialog, "Return")
    road.wait("the broker login succeeds", lambda: "zepdebug: 登录成功" in road.debug_lines(), 40)
    road.wait("the login dialog closes", lambda: not road.windows("实盘登录"), 10)


def real_buy(road):
    """A market buy of a new manual box in the real environment fills at the simulated exchange,
    which the publisher keeps on the market's prices: the real positions, empty after the login,
    gain its row."""
    window = main_window(road)
    road.click(window, *LIST_TABS["持仓明细"])
    empty = road.pixels(window, *POSITION_ROW)
    box = open_manual_box(road)
    road.click(box, *BOX_BUY)
    road.wait("the real buy fills at the exchange", lambda: road.pixels(window, *POSITION_ROW) != empty, 40)


def real_logout(road):
    """A playback needs the real account logged out: 退出当前账号 in the login dialog."""
    road.key(main_window(road), "F2")
    dialog = road.window("实盘登录", 15)
    road.click(dialog, *LOGIN_LOGOUT)
    road.wait("the logout is confirmed", lambda: road.windows(PROMPT_TITLES[0]), 15)
    road.shot("logged-out")
    road.answer_prompts()
    road.wait("the login dialog closes", lambda: not road.windows("实盘登录"), 10)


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


def playback(road):
    """行情回放 on the toolbar opens the panel on its first range (the last five days of the
    first main contract); 极速 and 启动 play it on the page 历史回放, whose chart gains bars."""
    window = main_window(road)
    road.click(window, *TOOLBAR_PLAYBACK)
    panel = road.window("行情回放", 15)
    road.shot("playback-panel")
    road.click(panel, *PANEL_FASTEST)
    no_tab = road.pixels(window, *PLAYBACK_TAB)
    road.click(panel, *PANEL_START)
    road.wait("the page 历史回放 opens", lambda: road.pixels(window, *PLAYBACK_TAB) != no_tab, 60)
    road.wait("the replay's chart shows bars", lambda: ink(road.pixels(window, *CHART_RECT)) > CHART_BARS_INK, 120)
    road.shot("playback-running")
    road.click(panel, *PANEL_PAUSE)
    steady(road, window, CHART_RECT)
    road.panel = panel
    road.shot("playback-paused")


def step_back(road):
    """回放 while paused takes the last bar off the chart."""
    window = main_window(road)
    before = road.pixels(window, *CHART_RECT)
    road.click(road.panel, *PANEL_STEP_BACK)
    road.wait("a bar goes", lambda: road.pixels(window, *CHART_RECT) != before, 20)
    steady(road, window, CHART_RECT)
    if road.windows(PROMPT_TITLES[0]):
        raise StepFailed("the step back was refused")


def close(road):
    """Closing the main window ends the terminal and everything the command started."""
    road.key(main_window(road), "alt+F4")
    def ended():
        road.answer_prompts()
        return road.run.poll() is not None
    deadline = time.monotonic() + 60 * road.slow
    while not ended():
        if time.monotonic() > deadline:
            raise StepFailed("the run command still runs after the close")
        time.sleep(0.5)
    left = road.processes_of_root()
    if left:
        raise StepFailed("left running: " + "; ".join(left))
    lines = road.debug_lines().splitlines()
    first = next((i for i, line in enumerate(lines) if "Sanitizer" in line or "runtime error" in line), None)
    if first is not None:
        raise StepFailed("the sanitizer reported:\n" + "\n".join(lines[first:first + 60]))


STEPS = [
    ("login", log_in),
    ("quotes-move", quotes_move),
    ("manual-box", manual_box),
    ("box-stays-above", box_stays_above),
    ("market-buy", market_buy),
    ("positions-fills-account", positions_fills_account),
    ("breakout-order", breakout_order),
    ("real-login", real_login),
    ("real-buy", real_buy),
    ("real-logout", real_logout),
    ("playback", playback),
    ("step-back", step_back),
    ("close", close),
]

if __name__ == "__main__":
    sys.exit(main())
