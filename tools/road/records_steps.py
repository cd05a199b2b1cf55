"""The saved evaluations' steps of the road: the evaluation desk saves its two example
strategies as a named configuration, empties its list and loads the configuration back; the
terminal's 评测记录 then opens the records browser of Panekit.so on the demo user's
evaluationdb.db, opens the report of a record and deletes it when the store holds one."""

import os
import sqlite3

import desk_steps
from road_driver import StepFailed, main_window

DESK = desk_steps.DESK
# The desk's list buttons 全删除, 保存配置 and 加载配置 beside 智能加载 on the strategy list's tab.
REMOVE_ALL_X = 531
SAVE_CONFIG_X = 670
LOAD_CONFIG_X = 742
CONFIG_NAME = "road1"
# The name dialog's 确定 and the list dialog's first row.
NAME_CONFIRM = (148, 75)
CONFIG_FIRST_ROW = (150, 74)
# The terminal's toolbar button 评测记录 (3040), two to the right of 回测评估.
TOOLBAR_RECORDS = (1593, 78)
BROWSER_TITLE = "雀弓评测记录"
REPORT_TITLE = "成交记录"
# The browser's first record row and 删除记录; the report's tab 按日曲线.
BROWSER_FIRST_ROW = (200, 76)
BROWSER_DELETE = (918, 24)
REPORT_PER_DAY_TAB = (190, 22)


def store(road):
    return os.path.join(road.out, "system", "user", road.account, "evaluationdb.db")


def count(road, sql):
    with sqlite3.connect("file:%s?mode=ro" % store(road), uri=True, timeout=5) as db:
        return db.execute(sql).fetchone()[0]


def list_button(road, x):
    road.click(road.desk, x, desk_steps.client_height(road, road.desk) - desk_steps.LOWER_HEIGHT + 11)


def loaded(road):
    return road.log_text(desk_steps.LOG).count("Evaluation_CreatModal")


def config_saved_and_loaded(road):
    """The desk again with both examples; 保存配置 under a name, 全删除, then 加载配置 and a double
    click on the configuration: the two strategies come back."""
    desk_steps.open_desk(road)
    desk_steps.add_examples(road)
    list_button(road, SAVE_CONFIG_X)
    name = road.window("保存配置", 15, program=DESK)
    road.type_text(name, CONFIG_NAME)
    road.shot("desk-config-name")
    road.click(name, *NAME_CONFIRM)
    told = road.window("温馨提示", 15, program=DESK)
    road.shot("desk-config-saved")
    road.key(told, "Return")
    rows = count(road, "select count(*) from EvaluationOption where optionId in "
                       "(select optionId from EvaluationOptionName where optionName='%s')" % CONFIG_NAME)
    if rows != len(desk_steps.EXAMPLES):
        raise StepFailed("the configuration holds %d strategies" % rows)
    list_button(road, REMOVE_ALL_X)
    before = loaded(road)
    list_button(road, LOAD_CONFIG_X)
    configs = road.window("加载配置", 15, program=DESK)
    road.shot("desk-config-list")
    road.x("mousemove", "--window", configs, *CONFIG_FIRST_ROW)
    road.x("click", "--repeat", "2", "1")
    road.wait("the configuration's strategies load",
              lambda: loaded(road) >= before + len(desk_steps.EXAMPLES), 30)
    road.wait("the list closes", lambda: not road.windows("加载配置", program=DESK), 10)
    road.shot("desk-config-loaded")
    desk_steps.close_desk(road)


def records_browser(road):
    """评测记录 opens the browser of the demo user's records; with a record, its report shows
    its trades and its curve per day, and the record is deleted from the store."""
    road.click(main_window(road), *TOOLBAR_RECORDS)
    browser = road.window(BROWSER_TITLE, 30)
    road.shot("records-browser")
    records = count(road, "select count(*) from HisDataList")
    if records:
        road.x("mousemove", "--window", browser, *BROWSER_FIRST_ROW)
        road.x("click", "--repeat", "2", "1")
        report = road.window(REPORT_TITLE, 15)
        road.shot("records-report-trades")
        road.click(report, *REPORT_PER_DAY_TAB)
        road.shot("records-report-per-day")
        road.key(report, "Escape")
        road.wait("the report hides", lambda: not road.windows(REPORT_TITLE), 10)
        road.click(browser, *BROWSER_FIRST_ROW)
        road.click(browser, *BROWSER_DELETE)
        road.wait("the record is deleted", lambda: count(road, "select count(*) from HisDataList") == records - 1, 15)
        road.shot("records-deleted")
    road.key(browser, "Escape")
    road.wait("the browser closes", lambda: not road.windows(BROWSER_TITLE), 10)


STEPS = [
    ("desk-config-saved-and-loaded", config_saved_and_loaded),
    ("records-browser", records_browser),
]
