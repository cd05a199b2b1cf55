"""The steps of the terminal's windows: a chart of EC (quoted to 0.00005) shows its price labels,
F5 twice brings back the same bars, Up widens them, a line drawn keeps its colour across a
restart of the terminal, a switch of its period reloads its minutes without a hole, and a fill
of EC shows in the lists. Each step waits for what it
checks and reads it from the screen or the trade database."""

import glob
import json
import os
import time

from road_driver import BOX_TITLE, MAIN_TITLE, PROMPT_TITLES, StepFailed, main_window
import terminal_steps as ts

# The first page's upper chart (a one-minute chart of the first market's main contract, EC主连):
# its bars, clear of its title line, and the price labels right of it (client pixels).
EC_CHART = (650, 130, 880, 330)
EC_LABELS = (1545, 110, 55, 370)
EC_POINT = (1000, 300)
# Where the pointer rests while a chart is measured: off the charts, so no crosshair crosses them.
REST_POINT = (100, 560)
# The colours of the chart scheme: rising candles and price labels, falling candles; the tool
# box's first colour.
UP = (210, 0, 0)
DOWN = (0, 210, 210)
TOOL_RED = (255, 0, 0)
# 画线工具 on the toolbar, and the tool box's 水平线 (row 0, column 2) and 标注 (row 3, column 4).
TOOLBAR_TOOLS = (1137, 78)
TOOL_HORIZONTAL = (69, 17)
TOOL_ANNOTATION = (121, 95)
# 窗口风格, 秒周图 and 1分钟 on the toolbar; the choice panels open 30 pixels left of and below
# the pointer with their buttons 48 pixels apart; the panels' colour.
TOOLBAR_LAYOUTS = (299, 78)
TOOLBAR_SECONDS = (580, 78)
TOOLBAR_MINUTE = (615, 78)
PANEL_FIRST = (-1, 59)  # from the toolbar button: the first entry's centre
PANEL_PITCH = 48
PANEL_COLOUR = (236, 233, 216)
# A place of the account panel (beige while it is shown), and its width: the toolbar's shift.
ACCOUNT_WIDTH = 210
ACCOUNT_POINT = (180, 130)
# 闪电图 and 蜡烛图 on the toolbar (both side panels shown).
TOOLBAR_CLOSE_LINE = (475, 78)
TOOLBAR_CANDLES = (545, 78)
# 确定 of the text dialog ("输入").
ANNOTATION_OK = (179, 196)
EC_PRODUCT = "EC"


def near(rgb, i, colour, slack=24):
    return all(abs(rgb[i + k] - colour[k]) <= slack for k in range(3))


def columns_of(road, window, rect, colours):
    """For each column of the rectangle, whether it holds a pixel of one of the colours."""
    rgb = road.pixels(window, *rect)
    width, height = rect[2], rect[3]
    if len(rgb) < width * height * 3:
        return []
    marked = [False] * width
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            if not marked[x] and any(near(rgb, row + 3 * x, c) for c in colours):
                marked[x] = True
    return marked


def settled_columns(road, window):
    """The columns of the chart's bars once the crosshair the click left has gone."""
    reads = [columns_of(road, window, EC_CHART, [UP, DOWN])]
    def same():
        reads.append(columns_of(road, window, EC_CHART, [UP, DOWN]))
        return reads[-1] == reads[-2]
    road.wait("the chart settles", same, 10)
    return reads[-1]


def runs(marked):
    """The widths of the runs of marked columns."""
    found, width = [], 0
    for m in marked + [False]:
        if m:
            width += 1
        elif width:
            found.append(width)
            width = 0
    return found


def bar_width(road, window):
    """The typical width of a falling candle's body (filled): the median run of its columns."""
    widths = sorted(runs(columns_of(road, window, EC_CHART, [DOWN])))
    return widths[len(widths) // 2] if widths else 0


def colour_count(road, window, rect, colour):
    rgb = road.pixels(window, *rect)
    return sum(1 for i in range(0, len(rgb) - 2, 3) if near(rgb, i, colour))


def full_rows(road, window, colour):
    """The rows of the chart's bars where the colour runs across most of the width: a level line."""
    x, y, width, height = EC_CHART
    rgb = road.pixels(window, *EC_CHART)
    rows = []
    for r in range(height):
        start = r * width * 3
        if sum(1 for c in range(width) if near(rgb, start + 3 * c, colour)) > width * 0.6:
            rows.append(y + r)
    return rows


def focus(road, window):
    """A click on the EC chart gives it the focus; the pointer then rests off the charts."""
    road.click(window, *EC_POINT)
    road.x("mousemove", "--window", window, *REST_POINT)
    time.sleep(0.3)


def leave_playback(road):
    """Closing the playback panel ends the replay: the first page's charts come back."""
    window = main_window(road)
    panel = getattr(road, "panel", None)
    if panel is not None:
        road.key(panel, "alt+F4")
        road.wait("the playback panel closes", lambda: not road.windows("行情回放"), 15)
    road.wait("the EC chart shows bars", lambda: bar_width(road, window) > 0, 30)


def ec_price_labels(road):
    """EC, quoted around 1.08 with a tick of 0.00005, gets price labels on its axis."""
    window = main_window(road)
    road.wait("EC's axis shows price labels", lambda: colour_count(road, window, EC_LABELS, UP) > 150, 20)


def f5_twice(road):
    """F5 turns the focused chart into its time-share chart and back: the same bars again."""
    window = main_window(road)
    for _ in range(3):
        minute = market_minute(road)
        try:
            return f5_there_and_back(road, window)
        except StepFailed:
            # A new bar moved every bar one place: the check is taken again within the next minute.
            if market_minute(road) == minute:
                raise
            print("road test: F5 and F5 ran over the market's minute; taken again")
    raise StepFailed("three tries of F5 and F5 ran over a minute each")


def market_minute(road):
    return int((time.time() + road.clock_offset()) // 60)


def f5_there_and_back(road, window):
    # Within one minute of the market's clock (the road moves it on by half minutes): a new bar
    # would move every bar one place.
    road.wait("the minute has room", lambda: (time.time() + road.clock_offset()) % 60 < 35, 40)
    # The bars as they are before the click and after it (the click may leave a crosshair on
    # them, which the rebuilt chart no longer has).
    pictures = [settled_columns(road, window)]
    focus(road, window)
    pictures.append(settled_columns(road, window))
    # The newest bars and their swing labels move with the market: the older 85 % are compared.
    older = int(len(pictures[0]) * 0.85)
    def differing():
        now = columns_of(road, window, EC_CHART, [UP, DOWN])
        if not now:
            return older
        return min(sum(1 for a, b in zip(p[:older], now[:older]) if a != b) for p in pictures)
    road.key(window, "F5")
    road.wait("the time-share chart replaces the bars", lambda: differing() > 100, 15)
    road.shot("time-share")
    road.key(window, "F5")
    # A crosshair line may cross a column or two; a bar lost or gained moves hundreds.
    road.wait("the same bars come back", lambda: differing() <= 4, 15)


def up_widens_bars(road):
    """Up on the focused chart widens its bars (three presses: 1.2 each)."""
    window = main_window(road)
    focus(road, window)
    before = bar_width(road, window)
    for _ in range(3):
        road.key(window, "Up")
    road.wait("the bars widen", lambda: bar_width(road, window) >= before * 1.4, 15)


def draw_level_line(road):
    """画线工具, 水平线 and a click on the chart: a level line in the tool box's red."""
    window = main_window(road)
    road.click(window, *TOOLBAR_TOOLS)
    box = road.window("工具箱", 15)
    # The window manager places the box after it is shown: clicked where it stays.
    def placed():
        first = road.origin(box)
        time.sleep(0.5)
        return road.origin(box) == first
    road.wait("the tool box is placed", placed, 10)
    road.shot("tool-box")
    road.click(box, *TOOL_HORIZONTAL)
    focus(road, window)  # the pointer leaves: its crosshair would lie on the line
    road.wait("the level line is drawn", lambda: full_rows(road, window, TOOL_RED), 15)
    road.key(box, "Escape")


def restart(road):
    """The terminal closed and started again on the same market (the run command starts it once
    more when asked): it logs in again and shows the same page."""
    old = main_window(road)
    with open(os.path.join(road.root, "market", "run", "restart-terminal"), "w"):
        pass
    road.key(old, "alt+F4")
    def closed():
        road.answer_prompts()
        return old not in road.windows(MAIN_TITLE)
    road.wait("the terminal closes", closed, 60)
    ts.log_in(road)
    road.wait("the first page's chart shows bars", lambda: bar_width(road, main_window(road)) > 0, 60)


def line_kept(road):
    """The level line drawn before the restart is on the chart again, in its red."""
    window = main_window(road)
    def shown():
        road.answer_prompts()  # what the last run left may be offered again
        return full_rows(road, window, TOOL_RED)
    road.wait("the level line comes back", shown, 30)


def panel_choice(road, toolbar, entry):
    """A toolbar button's choice panel, shown at the pointer; a click on its entry (0-3)."""
    window = main_window(road)
    road.click(window, *toolbar)
    x, y = toolbar[0] + PANEL_FIRST[0], toolbar[1] + PANEL_FIRST[1] + entry * PANEL_PITCH
    margin = (toolbar[0] - 27, y)  # left of the buttons
    # Exactly: the account panel beneath is one step greener (236, 233, 217).
    shown = lambda: near(road.pixels(window, *margin, 1, 1), 0, PANEL_COLOUR, 0)  # noqa: E731
    road.wait("the choice panel shows", shown, 10)
    road.shot("choice-panel")
    road.x("mousemove", "--window", window, x, y, "click", "1")
    road.wait("the panel goes with the choice", lambda: not shown(), 10)


def account_shown(road):
    return near(road.pixels(main_window(road), *ACCOUNT_POINT, 1, 1), 0, PANEL_COLOUR, 12)


def layout_panel(road):
    """窗口风格: the chart alone (no account or list panel), then both panels again."""
    panel_choice(road, TOOLBAR_LAYOUTS, 0)
    road.wait("the account panel hides", lambda: not account_shown(road), 10)
    road.shot("chart-alone")
    panel_choice(road, (TOOLBAR_LAYOUTS[0] - ACCOUNT_WIDTH, TOOLBAR_LAYOUTS[1]), 1)  # the toolbar moved left
    road.wait("the account panel is back", lambda: account_shown(road), 10)


def seconds_panel(road):
    """秒周图: the focused chart turns to five-second bars; 1分钟 brings back its minutes."""
    window = main_window(road)
    focus(road, window)
    before = columns_of(road, window, EC_CHART, [UP, DOWN])
    panel_choice(road, TOOLBAR_SECONDS, 0)
    road.wait("the chart shows other bars", lambda: columns_of(road, window, EC_CHART, [UP, DOWN]) != before, 15)
    road.shot("five-seconds")
    road.click(window, *TOOLBAR_MINUTE)
    road.wait("the minutes come back", lambda: bar_width(road, window) > 0, 30)
    # The minutes come from the data server again, asked minutes into the run: its history holds
    # them all up to the bar in progress, with no empty stretch since the run's start.
    marked = settled_columns(road, window)
    if True not in marked:
        raise StepFailed("the reloaded chart shows no bars")
    first, last = marked.index(True), len(marked) - 1 - marked[::-1].index(True)
    widest = max(runs([not m for m in marked[first:last + 1]]), default=0)
    # Between two bars lies a few pixels' gap; a missing minute leaves a bar's width and more.
    if widest > max(8, bar_width(road, window)):
        road.shot("minutes-with-a-hole")
        raise StepFailed("the reloaded minutes have an empty stretch of %d pixels" % widest)


def annotation(road):
    """标注 and a click on the chart: the text dialog asks for the note, which the chart shows."""
    window = main_window(road)
    road.click(window, *TOOLBAR_TOOLS)
    box = road.window("工具箱", 15)
    road.click(box, *TOOL_ANNOTATION)
    road.x("mousemove", "--window", window, *REST_POINT)
    area = (EC_CHART[0], EC_CHART[1], 300, 200)
    before = road.pixels(window, *area)
    road.click(window, EC_CHART[0] + 150, EC_CHART[1] + 100)
    dialog = road.window("输入", 15)
    road.type_text(dialog, "R3 support")
    road.shot("annotation-text")
    road.click(dialog, *ANNOTATION_OK)
    road.wait("the text dialog closes", lambda: not road.windows("输入"), 10)
    road.key(box, "Escape")
    road.x("mousemove", "--window", window, *REST_POINT)
    road.wait("the note is on the chart", lambda: road.pixels(window, *area) != before, 10)

def ec_fill(road):
    """A market buy of EC in a manual box fills; 成交记录 and 持仓明细 show its price with five
    decimals (looked at in the screenshots)."""
    listed = ts.listed_of(road, EC_PRODUCT)
    code = listed[0]
    window = main_window(road)
    box = ts.open_manual_box(road, code, listed, "ec-contract-picked")
    old = len(ts.sim_fills(road))
    road.click(box, *ts.BOX_BUY)
    fills = ts.fills_or_prompt(road, "the EC buy fills", old, 30)
    if fills is None:
        road.shot("ec-buy-refused")
        raise StepFailed("the EC buy was answered by a message box instead of a fill")
    fill_code, _, price, lots = fills[0]
    if fill_code != code or lots != 1 or abs(price * 20000 - round(price * 20000)) > 1e-6 or price > 5:
        raise StepFailed("the fill is %s" % (fills[0],))
    road.click(box, *ts.BOX_CLOSE)
    for tab in ("成交记录", "持仓明细"):
        road.click(window, *ts.LIST_TABS[tab])
        road.shot("ec-" + tab)


def saved_charts(road):
    """The charts of the saved pages (Ctrl+S saves the shown one): their layouts."""
    road.key(main_window(road), "ctrl+s")
    road.wait("the page is saved", lambda: road.windows(PROMPT_TITLES[0]), 15)
    road.answer_prompts()
    found = []
    def walk(value):
        if isinstance(value, dict):
            if isinstance(value.get("chief"), dict):
                found.append(value)
            for v in value.values():
                walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)
    for folder in glob.glob(os.path.join(road.out, "user", "*", "workSpace")):
        for name in os.listdir(folder):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), "rb") as source:
                    try:
                        walk(json.loads(source.read().decode("gb18030")))
                    except ValueError:
                        pass
    return found


def chart_of(road, code):
    return [c for c in saved_charts(road) if c["chief"].get("contractCode") == code]


def type_contract(road):
    """Letters typed on the focused EC chart open one 行情合约选择 with them; Enter switches the
    chart to that contract, which keeps its one-minute bars."""
    window = main_window(road)
    code = ts.listed_of(road, EC_PRODUCT)[-1]
    focus(road, window)
    road.x("type", "--delay", "80", code.lower())
    picker = road.window("行情合约选择", 15)
    road.wait("one picker only", lambda: len(road.windows("行情合约选择")) == 1, 5)
    road.shot("contract-typed")
    road.key(picker, "Return")
    road.wait("the picker closes", lambda: not road.windows("行情合约选择"), 10)
    road.wait("the chart shows bars", lambda: bar_width(road, window) > 0, 30)
    charts = chart_of(road, code)
    if not charts or (charts[0]["cycleValue"], charts[0]["cycleUnit"]) != (1, 60):
        raise StepFailed("the chart of %s is %s" % (code, charts))
    road.typed_code = code


def white_count(road, window):
    rgb = road.pixels(window, *EC_CHART)
    return sum(1 for i in range(0, len(rgb) - 2, 3) if min(rgb[i], rgb[i + 1], rgb[i + 2]) > 200)


def flash_chart(road):
    """闪电图 turns the focused chart into its close line, which the saved page keeps; 蜡烛图
    brings the candles back."""
    window = main_window(road)
    focus(road, window)
    road.click(window, *TOOLBAR_CLOSE_LINE)
    road.x("mousemove", "--window", window, *REST_POINT)
    # The close line is white; what stays of the falling colour is the swing labels' text.
    road.wait("a close line replaces the candles",
              lambda: white_count(road, window) > 150 and colour_count(road, window, EC_CHART, DOWN) < 400, 20)
    road.shot("close-line")
    charts = chart_of(road, road.typed_code)
    if not charts or charts[0]["graphType"] != 2:
        raise StepFailed("the saved chart is %s" % charts)
    road.click(window, *TOOLBAR_CANDLES)
    road.wait("the candles come back", lambda: colour_count(road, window, EC_CHART, DOWN) > 1000, 20)


# The clock of the night road: EC's evening session, between midnight and 04:00.
NIGHT_SESSION = EC_PRODUCT + "/night"
# The time-share's plot right of its price labels (the left margin).
TIME_SHARE_PLOT = (720, 130, 800, 300)


def night_time_share(road):
    """After midnight F5 on the EC chart shows the time-share of the trading day that runs on:
    its price line (white) over the session's minutes, not an empty day; F5 again brings the
    candles back."""
    window = main_window(road)
    road.wait("the EC chart shows bars", lambda: bar_width(road, window) > 0, 60)
    road.shot("night-candles")
    focus(road, window)
    road.key(window, "F5")
    road.x("mousemove", "--window", window, *REST_POINT)
    def price_line():
        rgb = road.pixels(window, *TIME_SHARE_PLOT)
        return sum(1 for i in range(0, len(rgb) - 2, 3) if min(rgb[i], rgb[i + 1], rgb[i + 2]) > 200) > 100
    road.wait("the time-share shows the night's prices", price_line, 20)
    road.shot("night-time-share")
    road.key(window, "F5")
    road.wait("the candles come back", lambda: bar_width(road, window) > 0, 20)


NIGHT_STEPS = [("night-time-share", night_time_share)]

STEPS = [
    ("leave-playback", leave_playback),
    ("ec-price-labels", ec_price_labels),
    ("f5-twice", f5_twice),
    ("up-widens-bars", up_widens_bars),
    ("draw-level-line", draw_level_line),
    ("restart", restart),
    ("line-kept", line_kept),
    ("layout-panel", layout_panel),
    ("seconds-panel", seconds_panel),
    ("annotation", annotation),
    ("ec-fill", ec_fill),
    ("type-contract", type_contract),
    ("flash-chart", flash_chart),
]
