"""The editor's steps of the road: the terminal's 编 starts the strategy editor; a 3/8 moving-average
crossover typed in Chinese keywords compiles; its K-line back-test on the market's history shows
its figures, with the opening trades counted here from the same bars; 退出 ends the editor and
the next 编 opens it again on the script, whose commands work; the terminal's 智能加载 offers the
new strategy without a restart and runs it, 1 lot and at most 1, on the market's minute bars."""

import glob
import json
import os
import subprocess
import time

import sample_market as sm
import terminal_steps
from road_driver import StepFailed, main_window

EDITOR = "Scribwell_Sp"
EDITOR_TITLE = "ZEP策略编辑器-"
# The terminal's toolbar button 编 (3039) and the list panel's 智能加载, in the main window's pixels.
TOOLBAR_EDITOR = (1558, 78)
SMART_LOAD = (781, 835)
# The 智能加载 dialog's contract and strategy pickers, its 最大总持仓 and 同方向最大持仓 boxes and
# 启动, in its pixels.
SMART_LOAD_CONTRACT_PICKER = (259, 22)
SMART_LOAD_STRATEGY_PICKER = (370, 51)
SMART_LOAD_MOST_LOTS = (149, 502)
SMART_LOAD_MOST_SAME_SIDE = (180, 532)
SMART_LOAD_START = (160, 621)
# The market's clock moves a minute at a time, so the strategy's one-minute bars follow each other
# fast. Averages of 3 and 8 bars cross within about ten bars of the sample market's fastest wave
# (12 minutes or so); 5 and 20 could lie apart for 45 bars where the hours' wave is steep.
CLOCK_STEPS = 45
# Minutes the clock runs on after the first fill, in which a second open would show.
AFTER_TRADE_STEPS = 5
# The editor's toolbar buttons 编译所有 and K线预览, in its frame's pixels, and a place in its
# editing view.
EDITOR_COMPILE = (90, 36)
EDITOR_PREVIEW = (247, 36)
EDITOR_TEXT = (600, 300)
# The preview's K线评测 button, its statistics' value column, its money curve and its trade list.
PREVIEW_KLINE_TEST = (809, 20)
PREVIEW_FIGURES = (135, 75, 120, 500)
PREVIEW_CURVE = (40, 640, 230, 150)
PREVIEW_TRADES = (290, 630, 780, 160)

NAME = "RoadMa"
FAST, SLOW = 3, 8
SCRIPT = [
    "参数声明",
    "数值类型 FastLength(%d);" % FAST,
    "数值类型 SlowLength(%d);" % SLOW,
    "策略逻辑变量声明",
    "数值序列类型 Fast;",
    "数值序列类型 Slow;",
    "编写开始",
    "Fast = 快速求平均(收盘价, FastLength);",
    "Slow = 快速求平均(收盘价, SlowLength);",
    "如果 (Fast 上穿 Slow) 买入(1, 收盘价);",
    "如果 (Fast 下穿 Slow) 卖空(1, 收盘价);",
    "编写结束",
]
TYPING_DELAY_MS = 40


def user_files(road, pattern):
    return glob.glob(os.path.join(road.out, "system", "user", road.account, pattern))


def editor_pids(road):
    return road.output(["pgrep", "-f", os.path.join(road.out, EDITOR)]).split()


def editor_running(road):
    return bool(editor_pids(road))


def market_zone(road):
    """The time zone the market's programs run in, as TZ names it: the run command picks a zone's
    name, or a POSIX zone such as "ZEP-7" where it shifts the clock into a session."""
    with open("/proc/%s/environ" % editor_pids(road)[0], "rb") as source:
        for entry in source.read().split(b"\0"):
            if entry.startswith(b"TZ="):
                return entry[3:].decode()
    return "UTC"


def day_of(seconds, zone):
    """The day (yyyymmdd) of a time in the zone; the C library reads both forms of TZ."""
    saved = os.environ.get("TZ")
    os.environ["TZ"] = zone
    time.tzset()
    try:
        return time.strftime("%Y%m%d", time.localtime(seconds))
    finally:
        if saved is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = saved
        time.tzset()


def map_characters(road, text):
    """Puts the text's Chinese characters on spare keys (empty ones and XF86 function keys) of
    the display's keymap. xdotool types a character outside the keymap by remapping a key for
    each one, and a program that reads the new map after the key arrives loses the character."""
    chars = sorted(set(c for c in text if ord(c) > 127))
    spare = []
    for line in road.output(["xmodmap", "-pke"]).splitlines():
        number, _, keysyms = line.partition("=")
        first = (keysyms.split() or [""])[0]
        if int(number.split()[1]) >= 100 and (not first or first.startswith("XF86")):
            spare.append(int(number.split()[1]))
    if len(spare) < len(chars):
        raise StepFailed("the keymap has %d spare keys for %d characters" % (len(spare), len(chars)))
    table = "".join("keycode %d = U%04X\n" % (key, ord(c)) for key, c in zip(spare, chars))
    subprocess.run(["xmodmap", "-"], input=table, text=True, env=road.env, check=True)


def start_editor(road):
    """编 on the terminal's toolbar starts the editor for the logged-in account."""
    map_characters(road, "".join(SCRIPT))
    road.editor = road.start_program(TOOLBAR_EDITOR, EDITOR, EDITOR_TITLE + road.account, 60)


def type_lines(road, window, lines):
    for line in lines:
        road.activate(window)
        road.x("type", "--delay", TYPING_DELAY_MS, line)
        road.x("key", "Return")  # xdotool's newline is no Return to the program


def save(road, what):
    """Ctrl+S writes the script's file in the user folder."""
    saved = {p: os.path.getmtime(p) for p in user_files(road, NAME + "_*.zep")}
    road.key(road.editor, "ctrl+s")
    road.wait(what, lambda: any(saved.get(p) != os.path.getmtime(p) for p in user_files(road, NAME + "_*.zep")), 15)


def new_strategy(road):
    """文件->新建 names the script; the crossover typed over its template, Enter after each line
    as completion pops up, is saved with Ctrl+S."""
    road.key(road.editor, "ctrl+n")
    dialog = road.window("新建", 15, program=EDITOR)
    road.type_text(dialog, NAME)
    road.key(dialog, "Return")
    road.wait("the new script's dialog closes", lambda: not road.windows("新建", EDITOR), 15)
    road.click(road.editor, *EDITOR_TEXT)
    road.x("key", "ctrl+a")
    type_lines(road, road.editor, SCRIPT)
    road.shot("script-typed")
    save(road, "Ctrl+S saves the script")


def compile_strategy(road):
    """编译所有 builds the plug-in into the user folder and says so."""
    road.click(road.editor, *EDITOR_COMPILE)
    road.wait("the plug-in is built", lambda: user_files(road, NAME + "_*.so"), 120)
    box = road.window("温馨提示", 30, program=EDITOR)
    road.shot("compiled")
    road.key(box, "Return")


def history_bars(road, alias, first_day, last_day, zone):
    """The closes of an alias's minute bars as the market serves them: the day files of its main
    contract (the product's first listed one) for the past days of the range, then the bars of
    the day in progress in the alias's history reply."""
    www = os.path.join(road.root, "market", "www")
    with open(os.path.join(road.root, "market", "quotes.json"), encoding="utf-8") as source:
        main = next(r["code"] for r in json.load(source)["contracts"] if r["product"] == alias[:-2])
    closes = []
    for path in sorted(glob.glob(os.path.join(www, "his", "*", "*", "%s-f-*.dat.zep" % main))):
        if first_day <= os.path.basename(os.path.dirname(path)) <= last_day:
            with open(path, "rb") as source:
                data = source.read()
            closes += [sm.BAR.unpack_from(data, i)[3] for i in range(0, len(data), sm.BAR.size)]
    with open(os.path.join(www, "history", alias + ".json"), encoding="gbk") as source:
        for row in json.load(source)["data_list"]:
            values = [float(v) for v in row["data"].split("|")]  # time, open, close, ...
            if day_of(values[0], zone) <= last_day:
                closes.append(values[2])
    return closes


def opening_trades(closes, tick):
    """A second reckoning of the crossover: the opens of the FAST/SLOW crossover, each cross one
    (上穿: this bar's fast average above the slow one, the bar before not above). The averages
    are compared in whole ticks, so the sign is exact; an exact tie is a bar either reckoning
    may read either way, and each widens the allowance by one."""
    ticks = [round(c / tick) for c in closes]
    opens = ties = 0
    before = None
    for i in range(SLOW - 1, len(ticks)):
        # Fast > Slow exactly when SLOW * sum(fast) > FAST * sum(slow).
        lead = SLOW * sum(ticks[i - FAST + 1:i + 1]) - FAST * sum(ticks[i - SLOW + 1:i + 1])
        if lead == 0:
            ties += 1
        if before is not None and ((lead > 0 and before <= 0) or (lead < 0 and before >= 0)):
            opens += 1
        before = lead
    return opens, ties


def backtest(road):
    """K线预览 opens on the catalogue's contract and the last days of history; K线评测 fills the
    figures, the money curve and the trade list, with as many opening trades as the bars give."""
    road.click(road.editor, *EDITOR_PREVIEW)
    preview = road.window("预览-" + NAME, 30, program=EDITOR)
    road.shot("preview-opened")
    regions = [PREVIEW_FIGURES, PREVIEW_CURVE, PREVIEW_TRADES]
    empty = [road.pixels(preview, *r) for r in regions]
    road.click(preview, *PREVIEW_KLINE_TEST)
    line = road.wait("the back-test ends", lambda: road.log_lines("preview run K线 "), 180)[-1]
    road.wait("figures, money curve and trades are shown",
              lambda: all(road.pixels(preview, *r) != e for r, e in zip(regions, empty)), 20)
    road.shot("backtest-done")
    road.rest_on_curve(preview, PREVIEW_CURVE, (255, 0, 0), EDITOR)
    road.shot("backtest-curve-tip")
    # "preview run K线 <code>: <n> opening trades, <m> trades, first <time>, last <time>"
    head, _, rest = line.partition(": ")
    code = head.split()[-1]
    shown = int(rest.split()[0])
    with open(os.path.join(road.out, "user", road.account, "PreviewKlineCfg.json"), encoding="gbk") as source:
        run = json.load(source)
    zone = market_zone(road)
    first, last = day_of(int(run["ttStartTime"]), zone), day_of(int(run["ttEndTime"]), zone)
    product = next(p for p in sm.products() if code.startswith(p.code))
    closes = history_bars(road, code, first, last, zone)
    expected, ties = opening_trades(closes, product.tick)
    if expected == 0 or abs(shown - expected) > ties:
        raise StepFailed("the back-test of %s %s-%s shows %d opening trades; its %d bars give %d (%d ties)"
                         % (code, first, last, shown, len(closes), expected, ties))
    road.key(preview, "Escape")
    road.wait("the preview closes", lambda: not road.windows("预览-", EDITOR), 15)


def exit_editor(road):
    road.key(road.editor, "alt+f")
    road.x("key", "x")
    road.wait("退出 ends the editor", lambda: not editor_running(road), 30)


def exit_and_restart(road):
    """文件->退出 ends the editor; the next 编 opens it again on the script, and Ctrl+S saves it."""
    exit_editor(road)
    road.editor = road.start_program(TOOLBAR_EDITOR, EDITOR, EDITOR_TITLE + road.account, 60)
    road.shot("editor-reopened")
    road.click(road.editor, *EDITOR_TEXT)
    road.x("key", "End", "space")
    save(road, "Ctrl+S saves the reopened script")
    exit_editor(road)


def smart_load(road):
    """智能加载 in the running terminal offers the strategy compiled after its start: its picker
    lists it last below 自编的策略 (the group the picker opens on, after the demo account's
    example strategies), and only a strategy, not a group, ends the picker with 确定. Loaded with
    1 lot and at most 1 on the one-minute bars of a month the account holds nothing of, it trades
    as the market's clock runs on, and its fills never hold more than one lot.
    A replay refuses 智能加载, so the playback panel is closed first, which ends the replay."""
    for panel in road.windows("行情回放"):
        road.key(panel, "alt+F4")
    road.wait("the playback panel closes", lambda: not road.windows("行情回放"), 15)
    road.click(main_window(road), *SMART_LOAD)
    dialog = road.window("智能全自动", 15)
    road.click(dialog, *SMART_LOAD_STRATEGY_PICKER)
    picker = road.window("指标", 15)
    road.shot("strategy-picker")
    road.key(picker, "End", "Return")
    road.wait("the picker takes the strategy below 自编的策略", lambda: not road.windows("指标"), 15)
    road.click(dialog, *SMART_LOAD_CONTRACT_PICKER)
    contracts = road.window("合约选择", 15)
    # A month the account holds nothing of: the earlier steps' lots of the road's contract count
    # against the strategy's total position.
    code = road.listed[1]
    road.type_text(contracts, code)
    row = 1 + road.listed.index(code)  # below the main alias
    road.click(contracts, terminal_steps.PICKER_FIRST_ROW[0],
               terminal_steps.PICKER_FIRST_ROW[1] + row * terminal_steps.PICKER_ROW_HEIGHT)
    road.click(contracts, *terminal_steps.PICKER_CONFIRM)
    road.wait("the contract picker closes", lambda: not road.windows("合约选择"), 10)
    for place in (SMART_LOAD_MOST_LOTS, SMART_LOAD_MOST_SAME_SIDE):
        road.click(dialog, *place)
        road.x("key", "ctrl+a")
        road.type_text(dialog, "1")
    road.shot("smart-load-filled-in")
    road.click(dialog, *SMART_LOAD_START)
    road.wait("the dialog closes", lambda: not road.windows("智能全自动"), 15)
    # Each minute of the market's clock waits for the quotes list to change twice, so a tick of
    # the new minute has reached the terminal; the fills are read after each.
    window = main_window(road)
    traded = None
    for minute in range(1, CLOCK_STEPS + 1):
        road.move_clock(60)
        for _ in range(2):
            road.changes(window, terminal_steps.QUOTES_RECT, 20)
        if traded is None and strategy_fills(road):
            traded = minute
        if traded is not None and minute >= traded + AFTER_TRADE_STEPS:
            break
    road.shot("strategy-trades")
    fills = strategy_fills(road)
    if not fills:
        # What the terminal logged of the strategy tells a refusal from a strategy that never ran.
        said = road.log_lines(NAME, "formula.txt")[-12:]
        raise StepFailed("the strategy did not trade in %d minutes of the market's clock; the terminal's log of it:\n%s"
                         % (CLOCK_STEPS, "\n".join(said) or "nothing"))
    held = 0
    for direction, lots in fills:
        held += lots if direction == "买" else -lots
        if abs(held) > 1:
            raise StepFailed("the strategy held %d lots: %s" % (held, fills))


def strategy_fills(road):
    return road.database("select strBuySell, vol from SimTradeList where strModalName like '%s\\_%%' escape '\\' "
                         "order by tradeId" % NAME)


STEPS = [
    ("editor-start", start_editor),
    ("new-strategy", new_strategy),
    ("compile", compile_strategy),
    ("backtest", backtest),
    ("editor-exit-and-restart", exit_and_restart),
    ("smart-load", smart_load),
]
