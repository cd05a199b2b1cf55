"""The generator's steps of the road: the terminal's 组 starts the strategy generator; a moving-
average crossover is composed from the shipped MA indicator, saved and compiled into the user's
folder; 预览策略 shows it on the market's history with its MA lines, signals and money curve, a
period button and a changed parameter redraw it; 回测评估 brings
up the evaluation desk and 评测记录 the records browser."""

import glob
import os
import sqlite3

from road_driver import StepFailed
from windows_steps import TOOL_RED, near

GENERATOR = "Stratsmith_Sp"
GENERATOR_TITLE = "雀弓快捷组合策略生成器-"
# The terminal's toolbar button 组 (3038), in the main window's pixels.
TOOLBAR_GENERATOR = (1523, 78)
# The generator's main window (its own pixels): the indicator tree's MA row, the command buttons,
# the comparator row's operator and condition 2 and its add buttons.
TREE_MA = (90, 82)
SAVE_COMPILE = (524, 19)
PREVIEW = (630, 19)
BACKTEST = (727, 19)
RECORDS = (824, 19)
OPERATOR = (430, 72)
CONDITION2 = (500, 72)
ADD_OPEN_LONG = (630, 72)
ADD_CLOSE_LONG = (730, 72)
PASSWORD = (1105, 470)
# The second quick selection of the open-long group ("MA2上穿MA3", a box's left edge) and the
# group's 加入开多条件.
QUICK_SECOND = (446, 155)
QUICK_ADD_OPEN_LONG = (325, 187)
# The preview (its own pixels): its money curve below the parameter panel, the chart right of
# them, the 5-minute button and the first parameter's value.
PREVIEW_CURVE = (0, 700, 230, 150)
PREVIEW_CHART = (240, 60, 600, 400)
PERIOD_5_MINUTES = (575, 22)
FIRST_VALUE = (158, 104)
CURVE_POINT = (150, 760)
NAME = "RoadCross"


def generator_window(road, seconds=60):
    return road.window(GENERATOR_TITLE + road.account, seconds, program=GENERATOR)


def prompt(road, title, seconds=30):
    return road.window(title, seconds, program=GENERATOR)


def start_generator(road):
    """组 on the terminal's toolbar starts the generator for the logged-in user."""
    road.start_program(TOOLBAR_GENERATOR, GENERATOR, GENERATOR_TITLE + road.account, 60)
    road.shot("generator-open")


def store_row(road):
    path = os.path.join(road.out, "user", road.account, "AutoFormula.db")
    try:
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
            return db.execute("select longBuyOption, longSellOption from ModalOption where modalName=?",
                              (NAME,)).fetchone()
    except sqlite3.Error:
        return None


def compose_and_compile(road):
    """A click on MA offers a new strategy, named here; MA1 上穿 MA2 opens long and MA1 下穿 MA2
    closes it, and the quick selection MA2上穿MA3 joins the open-long list; 保存并编译策略 stores both and builds the plug-in into the user's folder."""
    window = generator_window(road)
    road.click(window, *TREE_MA)
    road.key(prompt(road, "提示"), "Return")
    dialog = prompt(road, "新建策略")
    road.type_text(dialog, NAME)
    road.key(dialog, "Return")
    road.wait("the strategy opens", lambda: road.windows(GENERATOR_TITLE + road.account + " [" + NAME + "]",
                                                         program=GENERATOR), 15)
    road.click(window, *CONDITION2)
    road.key(window, "ctrl+a")
    road.type_text(window, "MA2")
    road.click(window, *ADD_OPEN_LONG)
    road.click(window, *OPERATOR)
    road.key(window, "Down")
    road.key(window, "Return")
    road.click(window, *ADD_CLOSE_LONG)
    road.click(window, *QUICK_SECOND)
    road.click(window, *QUICK_ADD_OPEN_LONG)
    road.shot("generator-composed")
    road.click(window, *PASSWORD)
    password = prompt(road, "设置密码")
    road.shot("generator-password")
    road.key(password, "Escape")
    road.wait("the password dialog closes", lambda: not road.windows("设置密码", program=GENERATOR), 10)
    road.click(window, *SAVE_COMPILE)
    box = prompt(road, "温馨提示", 120)
    road.shot("generator-compiled")
    road.key(box, "Return")
    row = store_row(road)
    if not row or "MA1上穿MA2" not in row[0] or "MA2上穿MA3" not in row[0] or "MA1下穿MA2" not in row[1]:
        raise StepFailed("the stored conditions are %r" % (row,))
    if not glob.glob(os.path.join(road.out, "system", "user", road.account, NAME + "_*.so")):
        raise StepFailed("no plug-in of %s in the user folder" % NAME)


def curve_drawn(road, window):
    """Whether the preview's money curve holds pixels of its red."""
    rgb = road.pixels(window, *PREVIEW_CURVE)
    return sum(1 for i in range(0, len(rgb) - 2, 3) if near(rgb, i, TOOL_RED)) > 20


def preview(road):
    """预览策略 shows the strategy on the market's history with its MA lines, signals and money
    curve; a period button and a parameter typed into the panel redraw it, and a double click on
    the curve opens the money-curve window."""
    road.click(generator_window(road), *PREVIEW)
    window = road.window("预览", 30, program=GENERATOR)
    road.wait("the money curve is drawn in red", lambda: curve_drawn(road, window), 60)
    road.shot("generator-preview")
    chart = road.pixels(window, *PREVIEW_CHART)
    road.click(window, *PERIOD_5_MINUTES)
    road.wait("the chart redraws on five minutes", lambda: road.pixels(window, *PREVIEW_CHART) != chart, 60)
    road.shot("generator-preview-5min")
    chart = road.pixels(window, *PREVIEW_CHART)
    road.click(window, *FIRST_VALUE)
    road.key(window, "ctrl+a")
    road.type_text(window, "3")
    road.wait("the chart redraws with MA1 of 3", lambda: road.pixels(window, *PREVIEW_CHART) != chart, 60)
    road.shot("generator-preview-param")
    road.activate(window)
    road.x("mousemove", "--window", window, *CURVE_POINT)
    road.x("click", "--repeat", "2", "1")
    money = road.window("实时资金曲线", 15, program=GENERATOR)
    road.shot("generator-money-curve")
    road.key(money, "Escape")
    road.key(window, "Escape")
    road.wait("the preview hides", lambda: not road.windows("预览", GENERATOR), 15)


def desk_and_records(road):
    """回测评估 brings up the evaluation desk of the user (or says it cannot start one), 评测记录
    the records browser (or says the library lacks it)."""
    window = generator_window(road)
    road.click(window, *BACKTEST)
    if os.path.exists(os.path.join(road.out, "Assaydesk_Sp")):
        desk = road.window("雀弓评测系统-" + road.account, 60, program="Assaydesk_Sp")
        road.shot("generator-desk")
        road.key(desk, "alt+F4")
        road.wait("the desk ends", lambda: not road.windows("雀弓评测系统-", program="Assaydesk_Sp"), 30)
    else:
        road.key(prompt(road, "温馨提示"), "Return")
    road.click(window, *RECORDS)
    shown = road.wait("the records browser or its refusal",
                      lambda: road.windows("温馨提示", program=GENERATOR) or road.windows("雀弓评测记录", program=GENERATOR), 30)
    road.shot("generator-records")
    road.key(shown[0], "Escape")


def close_generator(road):
    """The close box ends the generator and frees it for the next start."""
    road.key(generator_window(road), "alt+F4")
    road.wait("the generator ends", lambda: not road.windows(GENERATOR_TITLE, program=GENERATOR), 30)


STEPS = [
    ("generator-start", start_generator),
    ("generator-compose", compose_and_compile),
    ("generator-preview", preview),
    ("generator-desk-records", desk_and_records),
    ("generator-close", close_generator),
]
