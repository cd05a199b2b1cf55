"""The evaluation desk's steps of the road: the terminal's 回测评估 starts the desk for the demo
user, which adds the two example strategies through its settings dialog and back-tests them over
the sample market's history; a second press brings the same desk forward."""

import datetime
import os
import re
import sqlite3
import time

from road_driver import StepFailed, main_window

DESK = "Assaydesk_Sp"
DESK_TITLE = "雀弓评测系统-"
LOG = "eval.txt"
# The terminal's toolbar button 回测评估 (3037), one to the right of 行情回放.
TOOLBAR_DESK = (1489, 78)
# The desk's client pixels: the list button 智能加载 on the strategy list's tab control (its top is
# the client height less the lower panels' 200), K线评测, the capital edit and the start date.
ADD_BUTTON_X = 598
LOWER_HEIGHT = 200
KLINE_RUN = (595, 22)
TICK_RUN = (667, 22)
COMBINED = (789, 22)
SAVE_RECORDS = (941, 22)
START_DATE_DAY = (302, 22)
# The settings dialog's pickers and 设 置.
SETTINGS_TITLE = "智能全自动—设置"
PICK_CONTRACT = (259, 22)
PICK_STRATEGY = (371, 52)
SETTINGS_CONFIRM = (160, 352)
# The contract picker's first row of the found contracts and 确定.
PICKER_FIRST_ROW = (223, 64)
PICKER_ROW_HEIGHT = 16
PICKER_CONFIRM = (303, 367)
EXAMPLES = ("MaCross", "ChannelBreak")


def desk_window(road, seconds=5):
    return road.window(DESK_TITLE + road.account, seconds, program=DESK)


def client_height(road, window):
    for line in road.output(["xwininfo", "-id", window]).splitlines():
        name, _, value = line.strip().partition(":")
        if name == "Height":
            return int(value)
    raise StepFailed("no height of the desk's window")


def open_desk(road):
    """回测评估 starts the desk of the logged-in user."""
    road.desk = road.start_program(TOOLBAR_DESK, DESK, DESK_TITLE + road.account, 60)


def pick_strategy(road, settings, name):
    """The strategy picker: the group 自编的策略 opened, its entry of that name chosen."""
    road.click(settings, *PICK_STRATEGY)
    picker = road.window("指标", 15, program=DESK)
    # The group opened, then from its last entry up to the one of that name.
    road.key(picker, "Right")
    road.key(picker, "End")
    for _ in range(len(EXAMPLES) - 1 - EXAMPLES.index(name)):
        road.key(picker, "Up")
    road.shot("strategy-picker-" + name)
    road.key(picker, "Return")
    road.wait("the strategy picker closes", lambda: not road.windows("指标", program=DESK), 10)


def pick_contract(road, settings):
    """The contract picker finds the main contract typed into its search and takes its row."""
    road.click(settings, *PICK_CONTRACT)
    picker = road.window("选择合约", 15, program=DESK)
    road.type_text(picker, road.code)
    time.sleep(1)
    row = 1 + road.listed.index(road.code)  # below the main alias
    road.click(picker, PICKER_FIRST_ROW[0], PICKER_FIRST_ROW[1] + row * PICKER_ROW_HEIGHT)
    road.shot("contract-picked")
    road.click(picker, *PICKER_CONFIRM)
    road.wait("the contract picker closes", lambda: not road.windows("选择合约", program=DESK), 10)


def add_examples(road):
    """智能加载 twice: the settings dialog takes each example strategy and the main contract
    through the shared dialogs' pickers; each becomes a row of the strategy list."""
    for count, name in enumerate(EXAMPLES, 1):
        road.click(road.desk, ADD_BUTTON_X, client_height(road, road.desk) - LOWER_HEIGHT + 11)
        settings = road.window(SETTINGS_TITLE, 15, program=DESK)
        pick_strategy(road, settings, name)
        pick_contract(road, settings)
        road.click(settings, *SETTINGS_CONFIRM)
        road.wait("the settings dialog closes", lambda: not road.windows(SETTINGS_TITLE, program=DESK), 10)
        road.wait("the strategy joins the list",
                  lambda: road.log_text(LOG).count("Evaluation_CreatModal") >= count, 15)


def kline_run(road):
    """The start date a week back, then K线评测: both strategies run over the market's history;
    the end of the run computes their results."""
    road.click(road.desk, *START_DATE_DAY)
    for _ in range(7):
        road.key(road.desk, "Down")
    road.click(road.desk, *KLINE_RUN)
    road.shot("desk-running")
    road.wait("the run ends", lambda: road.log_lines("CAssaydeskDlg::ComputeResults", LOG), 120)
    line = road.log_lines("CAssaydeskDlg::ComputeResults", LOG)[0]
    trades = [int(n) for n in re.findall(r"成交=(\d+)", line)]
    if len(trades) != len(EXAMPLES) or not all(trades):
        raise StepFailed("the run did not trade both strategies: " + line)
    time.sleep(1)  # the chart's next repaint (every 80 ms) shows the signals


def tick_run(road):
    """The start date a month back, then Tick评测: the market has tick files of its last five
    trading days only, so the run evaluates those and at its end names the days it skipped in
    its message."""
    start = datetime.date.today() - datetime.timedelta(days=30)
    road.click(road.desk, *START_DATE_DAY)
    road.x("key", "ctrl+a")
    road.type_text(road.desk, "%04d-%02d-%02d" % (start.year, start.month, start.day))
    road.x("key", "Tab")
    runs = len(road.log_lines("CAssaydeskDlg::ComputeResults", LOG))
    road.click(road.desk, *TICK_RUN)
    road.shot("desk-tick-running")
    road.wait("the tick run ends", lambda: len(road.log_lines("CAssaydeskDlg::ComputeResults", LOG)) > runs, 600)
    line = road.log_lines("CAssaydeskDlg::ComputeResults", LOG)[-1]
    trades = [int(n) for n in re.findall(r"成交=(\d+)", line)]
    if len(trades) != len(EXAMPLES) or not any(trades):
        raise StepFailed("the tick run made no trade over the days with tick files: " + line)
    print("road test: the tick run's trades per strategy: %s" % trades)
    box = road.window("温馨提示", 30, program=DESK)
    road.shot("desk-tick-skipped-days")
    skipped = road.log_lines("CAssaydeskDlg::FinishRun", LOG)
    road.key(box, "Return")
    road.wait("the message closes", lambda: not road.windows("温馨提示", program=DESK), 10)
    if not skipped or not re.search(r"20\d{6}", skipped[-1]):
        raise StepFailed("the skipped days are not named: %s" % skipped)
    time.sleep(1)  # the chart's next repaint


def combined_result(road):
    """组合结果: the merged curve of both strategies and their combined statistics."""
    road.click(road.desk, *COMBINED)
    line = road.wait("the combined result",
                     lambda: road.log_lines("CAssaydeskDlg::ShowCombinedResult", LOG), 15)[0]
    points = int(re.search(r"点数=(\d+)", line).group(1))
    if points == 0:
        raise StepFailed("the combined result has no curve: " + line)
    time.sleep(1)  # the curve's repaint, before the step's picture


def evaluation_rows(road, table):
    path = os.path.join(road.out, "system", "user", road.account, "evaluationdb.db")
    try:
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
            return db.execute("select count(*) from " + table).fetchone()[0]
    except sqlite3.Error:
        return -1


def save_records(road):
    """保存评测记录: both records with their trades and curves in the demo user's
    evaluationdb.db, said in the message."""
    road.click(road.desk, *SAVE_RECORDS)
    box = road.window("温馨提示", 15, program=DESK)
    road.shot("desk-saved")
    line = road.log_lines("CAssaydeskDlg::SaveRecords", LOG)[0]
    road.key(box, "Return")
    road.wait("the message closes", lambda: not road.windows("温馨提示", program=DESK), 10)
    if "保存=%d " % len(EXAMPLES) not in line:
        raise StepFailed("the records were not saved: " + line)
    counts = {t: evaluation_rows(road, t) for t in ("HisDataList", "HisTradeList", "HisProfitAndLossCurve")}
    if counts["HisDataList"] != len(EXAMPLES) or counts["HisTradeList"] <= 0 or counts["HisProfitAndLossCurve"] <= 0:
        raise StepFailed("evaluationdb.db holds %s" % counts)
    saved_fees(road)


def saved_fees(road):
    """Every saved trade pays the market's fee a lot of the contract (HSI: 30), by hand from its
    volume: the desk knows the product of the demo contract as the terminal does."""
    path = os.path.join(road.out, "system", "user", road.account, "evaluationdb.db")
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
        rows = db.execute("select * from HisTradeList").fetchall()
    volumes = [int(row[4]) for row in rows]
    fees = [round(float(row[8]), 2) for row in rows]
    expected = [round(road.product.fee * volume, 2) for volume in volumes]
    print("road test: the saved trades' fees: %.2f for %d lots" % (sum(fees), sum(volumes)))
    if sum(fees) <= 0 or fees != expected:
        raise StepFailed("the saved trades' fees %s are not %s a lot of %s" % (fees[:6], road.product.fee, volumes[:6]))


def second_press(road):
    """A second press of 回测评估 brings the same desk forward: no second desk window."""
    road.activate(main_window(road))
    road.click(main_window(road), *TOOLBAR_DESK)
    road.wait("the desk is raised", lambda: road.log_lines("CAssaydeskDlg::Raise", LOG), 30)
    if len(road.windows(DESK_TITLE, program=DESK)) != 1:
        raise StepFailed("a second desk window: %s" % road.titled(DESK))


def close_desk(road):
    """Closing the desk ends its process."""
    road.key(road.desk, "alt+F4")
    road.wait("the desk ends", lambda: not road.windows(DESK_TITLE, program=DESK), 30)


STEPS = [
    ("desk-opens", open_desk),
    ("desk-adds-examples", add_examples),
    ("desk-kline-run", kline_run),
    ("desk-combined", combined_result),
    ("desk-save", save_records),
    ("desk-tick-run", tick_run),
    ("desk-second-press", second_press),
    ("desk-closes", close_desk),
]
