"""The optimiser's steps of the road: the editor, started from the terminal's 编, opens the
shipped strategy MaCross, which shows its script, and its 优化策略 starts Tunesmith; a K-line grid of 100 combinations
runs on every core of the HSI main contract's last days and is ranked; the best row is selected
and saved, and the strategy's settings, which the terminal's model dialog loads, carry its
values."""

import datetime
import json
import os
import re
import time

from road_driver import StepFailed

# The terminal's toolbar button 编 (main window pixels).
TOOLBAR_EDITOR = (1558, 78)
EDITOR_TITLE = "ZEP策略编辑器"
LOG = "optimize.txt"
# The editor's open dialog: its page 系统指标, the row of MaCross, 打开; the editor's toolbar
# button 优化策略.
OPEN_SYSTEM_TAB = (129, 25)
OPEN_MACROSS_ROW = (42, 78)
OPEN_CONFIRM = (255, 372)
EDITOR_OPTIMIZE = (447, 35)
# The editor's text pane, right of the line numbers (its own pixels); a script's lines make
# thousands of dark pixels there, an empty document none.
EDITOR_TEXT = (330, 95, 480, 230)
SCRIPT_INK = 2000
OPTIMISER_TITLE = "策略优化-"
# The optimiser's window: the contract picker "...", the start date's day, the cells of the
# parameter table (start, end, step of the two rows), K线优化, the result grid's first row.
OPT_PICKER = (403, 20)
OPT_START_DAY = (540, 20)
PARAM_COLUMNS = {"start": 163, "end": 213, "step": 263}
PARAM_ROWS = (68, 86)
OPT_KLINE = (962, 20)
OPT_FIRST_RESULT = (350, 528)
# The contract picker (a Panekit dialog of the optimiser): the first listed month after a search
# (below the main alias) and 确定.
PICKER_SEARCH = (117, 28)
PICKER_FIRST_MONTH = (250, 81)
PICKER_CONFIRM = (302, 369)
# FastLength 2..11 and SlowLength 12..21: 100 combinations.
GRID = ((2, 11, 1), (12, 21, 1))


def editor_starts_optimiser(road):
    editor = road.start_program(TOOLBAR_EDITOR, "Scribwell_Sp", EDITOR_TITLE, 60)
    road.key(editor, "ctrl+o")
    dialog = road.window("打开指标", 15, program="Scribwell_Sp")
    road.click(dialog, *OPEN_SYSTEM_TAB)
    road.click(dialog, *OPEN_MACROSS_ROW)
    road.shot("editor-open-macross")
    road.click(dialog, *OPEN_CONFIRM)
    road.wait("the open dialog closes", lambda: not road.windows("打开指标", program="Scribwell_Sp"), 15)
    road.wait("the editor shows MaCross's script", lambda: dark_pixels(road.pixels(editor, *EDITOR_TEXT)) > SCRIPT_INK,
              15)
    road.shot("editor-macross")
    road.click(editor, *EDITOR_OPTIMIZE)
    road.optimiser = road.window(OPTIMISER_TITLE, 60, program="Tunesmith_Sp")
    title = dict(road.titled("Tunesmith_Sp"))[road.optimiser]
    if not title.endswith("-MaCross"):
        raise StepFailed("the optimiser opened as \"%s\"" % title)


def dark_pixels(rgb):
    return sum(1 for i in range(0, len(rgb) - 2, 3) if min(rgb[i], rgb[i + 1], rgb[i + 2]) < 160)


def optimiser_runs_grid(road):
    window = road.optimiser
    road.click(window, *OPT_PICKER)
    picker = road.window("选择合约", 15, program="Tunesmith_Sp")
    road.click(picker, *PICKER_SEARCH)
    road.type_text(picker, "HSI")
    time.sleep(1)
    road.shot("optimiser-picker")
    road.click(picker, *PICKER_FIRST_MONTH)
    road.click(picker, *PICKER_CONFIRM)
    road.wait("the picker closes", lambda: not road.windows("选择合约", program="Tunesmith_Sp"), 10)
    # The last week up to yesterday (the end picker's own date).
    start = datetime.date.today() - datetime.timedelta(days=7)
    road.click(window, *OPT_START_DAY)
    road.x("key", "ctrl+a")
    road.type_text(window, "%d/%d/%d" % (start.year, start.month, start.day))
    road.x("key", "Tab")
    for row, (start, end, step) in zip(PARAM_ROWS, GRID):
        for column, value in (("start", start), ("end", end), ("step", step)):
            road.click(window, PARAM_COLUMNS[column], row)
            road.type_text(window, str(value))
            road.x("key", "Return")
    road.shot("optimiser-table")
    road.click(window, *OPT_KLINE)
    road.wait("the run starts", lambda: "优化线程数=" in road.log_text(LOG), 20)
    workers = int(re.findall(r"优化线程数=(\d+)", road.log_text(LOG))[-1])
    if workers != min(os.cpu_count(), 100):
        raise StepFailed("%d workers on %d processors" % (workers, os.cpu_count()))
    road.shot("optimiser-running")
    road.wait("the grid is ranked", lambda: "排名完成" in road.log_text(LOG), 600)
    ranked = int(re.findall(r"排名完成 (\d+)组", road.log_text(LOG))[-1])
    if ranked == 0:
        raise StepFailed("no combination of the grid traded")
    # The log keeps what a person reads: a run of 100 combinations stays well under 1 MB.
    size = os.path.getsize(os.path.join(road.out, "system", "error", LOG))
    if size >= 1 << 20:
        tags = {}
        for line in road.log_text(LOG).splitlines():
            tag = line.partition("<")[2].partition(">")[0]
            tags[tag] = tags.get(tag, 0) + 1
        raise StepFailed("optimize.txt holds %d bytes after the run; most lines: %s"
                         % (size, sorted(tags.items(), key=lambda t: -t[1])[:8]))


def optimiser_saves_best(road):
    window = road.optimiser
    # The strategy's settings file: the system catalogue's, or the user's where the account has
    # the strategy as its own (the sample market's demo account has).
    files = [os.path.join(road.out, "system", "formula", "standard", "MaCross.json"),
             os.path.join(road.out, "system", "user", road.account, "MaCross.json")]
    before = {path: os.path.getmtime(path) for path in files if os.path.exists(path)}
    road.click(window, *OPT_FIRST_RESULT)
    road.shot("optimiser-best-row")
    road.x("mousemove", "--window", window, *OPT_FIRST_RESULT)
    road.x("click", "3")
    time.sleep(0.5)
    road.x("key", "Down", "Return")

    def saved():
        for path in files:
            if os.path.exists(path) and os.path.getmtime(path) != before.get(path):
                with open(path, "rb") as source:
                    return json.loads(source.read().decode("gbk")).get("strParam")
        return None
    value = road.wait("the best row's values are saved", saved, 15)
    if not re.fullmatch(r"\d+/\d+", value):
        raise StepFailed("strParam is \"%s\"" % value)
    road.saved = value
    road.shot("optimiser-saved")


def optimiser_closes(road):
    """Closing the optimiser ends its process and every thread of it; the editor closes too."""
    road.key(road.optimiser, "Escape")
    road.wait("the optimiser ends", lambda: not road.windows(OPTIMISER_TITLE, program="Tunesmith_Sp"), 30)
    road.wait("no optimiser process is left",
              lambda: not road.running("Tunesmith_Sp"), 30)
    road.key(road.window(EDITOR_TITLE, 5, program="Scribwell_Sp"), "alt+F4")
    road.wait("no editor process is left",
              lambda: not road.running("Scribwell_Sp"), 30)


STEPS = [
    ("editor-starts-optimiser", editor_starts_optimiser),
    ("optimiser-runs-grid", optimiser_runs_grid),
    ("optimiser-saves-best", optimiser_saves_best),
    ("optimiser-closes", optimiser_closes),
]
