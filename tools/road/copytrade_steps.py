"""The copy-trading program's steps of the road: the terminal, logged in to the sample market,
starts Mirrordesk from its toolbar; the broker's second investor is added as a followed account
and started, the main account logged in; that investor trades at the simulated exchange in a
session of its own, and within a second the copy reaches the main account and shows in
"跟单纪录"."""

import json
import os
import sqlite3
import subprocess
import time

from road_driver import StepFailed, main_window, setting

PROGRAM = "Mirrordesk_Sp"
TITLE = "雀弓跟单系统-"
LOG = "decumentary.txt"
# The terminal's toolbar button of 跟单 (command 3031) and its first page's tab, in the main window
# (the toolbar's side programs do not start while the playback page is shown).
TOOLBAR_COPY = (1278, 78)
FIRST_PAGE_TAB = (240, 884)
# Mirrordesk's window: its buttons, the records pane's third tab; the account grids' run-state
# column and the first row's place below a pane's top.
ADD_USER = (55, 21)
START_COPY = (245, 21)
COPY_RECORDS_TAB = (505, 22)
RUN_STATE_X = 252
FIRST_ROW_BELOW_PANE = 56
# The followed-account dialog (its client area) and the company picker's tree.
ADD_COMPANY_PICKER = (270, 28)
ADD_ACCOUNT = (184, 62)
ADD_PASSWORD = (184, 96)
ADD_CONFIRM = (175, 348)
PICKER_FIRST_ROW = (60, 20)
# The main-account login dialog's password.
LOGIN_PASSWORD = (217, 79)


def market_file(road, *parts, encoding="utf-8"):
    with open(os.path.join(road.root, "market", *parts), encoding=encoding) as source:
        return json.load(source)


def copy_window(road):
    return road.window(TITLE, 5, program=PROGRAM)


def client_height(road, window):
    for line in road.output(["xwininfo", "-id", window]).splitlines():
        name, _, value = line.strip().partition(":")
        if name == "Height":
            return int(value)
    raise StepFailed("no height of the copy-trading window")


def sent_copies(road):
    path = os.path.join(road.out, "user", road.account, "documentary.db")
    if not os.path.exists(path):
        return []
    try:
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
            return db.execute("select strUserId, strCode, strTradeNo, nStatus from SendTradeData").fetchall()
    except sqlite3.Error:
        return []


def open_mirrordesk(road):
    """跟 on the terminal's toolbar starts Mirrordesk for the logged-in user."""
    for panel in road.windows("行情回放"):
        road.key(panel, "alt+F4")
    road.wait("the playback panel closes", lambda: not road.windows("行情回放"), 10)
    road.click(main_window(road), *FIRST_PAGE_TAB)
    window = road.start_program(TOOLBAR_COPY, PROGRAM, TITLE + road.account)
    road.wait("the copy engine has started", lambda: "Qry_" in road.log_text(LOG) or os.path.exists(
        os.path.join(road.out, "user", road.account, "documentary.db")), 15)
    road.activate(window)


def add_followed(road):
    """添加用户: the company from the picker (its group Q), the second investor and its password;
    the engine logs it in at once."""
    exchange = market_file(road, "simexchange.json")
    road.followed = exchange["accounts"][2]
    window = copy_window(road)
    road.click(window, *ADD_USER)
    dialog = road.window("添加用户", 15, program=PROGRAM)
    road.click(dialog, *ADD_COMPANY_PICKER)
    pickers = lambda: [w for w, name in road.titled(PROGRAM) if name == "添加"]
    picker = road.wait("the company picker", pickers, 15)[0]
    road.click(picker, *PICKER_FIRST_ROW)
    road.key(picker, "Down", "Down", "Right", "Down")
    road.shot("company-picker")
    road.key(picker, "Return")
    road.wait("the picker closes", lambda: not pickers(), 10)
    road.click(dialog, *ADD_ACCOUNT)
    road.type_text(dialog, road.followed["user"])
    road.click(dialog, *ADD_PASSWORD)
    road.type_text(dialog, road.followed["password"])
    road.shot("add-followed")
    road.click(dialog, *ADD_CONFIRM)
    road.wait("the add dialog closes", lambda: not road.windows("添加用户", PROGRAM), 10)
    road.wait("the followed account logs in",
              lambda: "strRealUserId=%s 登陆成功" % road.followed["user"] in road.log_text(LOG), 30)


def main_login(road):
    """启动跟单: the main account (the demo broker account) logs in within its ten seconds."""
    window = copy_window(road)
    road.click(window, *START_COPY)
    dialog = road.window("实盘登录", 15, program=PROGRAM)
    demo = os.path.join(road.out, "config", "demo.ini")
    road.click(dialog, *LOGIN_PASSWORD)
    road.type_text(dialog, setting(demo, "BrokerPassword") or setting(demo, "Password"))
    road.key(dialog, "Return")
    road.wait("the main login dialog closes", lambda: not road.windows("实盘登录", PROGRAM), 20)


def start_followed(road):
    """The followed account's run-state button starts its copying."""
    window = copy_window(road)
    height = client_height(road, window)
    pane_top = 50 + (height - 45) // 3
    road.click(window, RUN_STATE_X, pane_top + FIRST_ROW_BELOW_PANE)


def followed_trades(road):
    """The followed investor buys in a session of its own; within a second the copy order is at
    the exchange for the main account, and "跟单纪录" shows it."""
    exchange = market_file(road, "simexchange.json")
    instrument = next(i for i in exchange["instruments"] if i["code"].startswith(road.product.code) and
                      i.get("upperLimit"))
    brokers = market_file(road, "www", "domain", "domainlist.ashx", encoding="gbk")  # the server's replies are GBK
    front = brokers["CTP"][0]["jyiplist"][0]["ip"]
    before = len(sent_copies(road))
    order = subprocess.run([os.path.join(road.root, "bin", "followed_order"), "--front", front, "--broker", "9999",
                            "--user", road.followed["user"], "--exchange", instrument["exchange"],
                            "--code", instrument["code"], "--kind", "1", "--volume", "1",
                            "--price", str(instrument["upperLimit"])],
                           input=road.followed["password"] + "\n", capture_output=True, text=True,
                           env=dict(road.env, LD_LIBRARY_PATH=road.out), timeout=60 * road.slow)
    traded = time.monotonic()
    if order.returncode != 0:
        raise StepFailed("the followed investor's order: " + order.stderr.strip())
    trade_no = order.stdout.split()[-1]
    # Sent (0) is not enough: the exchange took it (1) or it traded (3).
    copies = road.wait("the copy reaches the main account", lambda: [
        c for c in sent_copies(road)[before:] if c[2] == trade_no and c[3] in (1, 3)], 5)
    took = time.monotonic() - traded
    if took > 1.0 * road.slow:
        raise StepFailed("the copy took %.2f s" % took)
    print("road test: the copy reached the main account %.2f s after the followed fill" % took)
    # Priced from the market's latest quote (the opponent price), it fills there.
    road.wait("the copy fills at the market's price", lambda: [
        c for c in sent_copies(road)[before:] if c[2] == trade_no and c[3] == 3], 30)
    if copies[0][0] != road.followed["user"] or copies[0][1] != instrument["code"]:
        raise StepFailed("the copy is %s" % (copies[0],))
    window = copy_window(road)
    road.click(window, *COPY_RECORDS_TAB)
    if "主账户已登录" not in dict(road.titled(PROGRAM)).get(window, ""):
        raise StepFailed("the window does not say the main account is logged in: %s" % road.titled(PROGRAM))
    road.shot("copy-records")


def close_mirrordesk(road):
    """Closing the window ends the program; the terminal keeps running."""
    window = copy_window(road)
    road.key(window, "alt+F4")
    road.wait("Mirrordesk ends", lambda: not road.running(PROGRAM), 30)


def damaged_database(road):
    """A damaged documentary.db no longer stops the start: Mirrordesk keeps it aside, says so in a
    message naming the kept file, and runs on a new one."""
    folder = os.path.join(road.out, "user", road.account)
    damaged = b"SQLite format 3\0" + bytes(range(256)) * 16
    with open(os.path.join(folder, "documentary.db"), "wb") as db:
        db.write(damaged)
    for log in ("-wal", "-shm"):
        if os.path.exists(os.path.join(folder, "documentary.db" + log)):
            os.remove(os.path.join(folder, "documentary.db" + log))
    road.click(main_window(road), *TOOLBAR_COPY)
    box = road.window("温馨提示", 30, program=PROGRAM)
    road.shot("copy-db-set-aside")
    kept = [name for name in os.listdir(folder) if name.startswith("documentary.db.") and name.endswith(".old")]
    if len(kept) != 1:
        raise StepFailed("kept beside documentary.db: %s" % kept)
    with open(os.path.join(folder, kept[0]), "rb") as old:
        if old.read() != damaged:
            raise StepFailed("%s is not the damaged file" % kept[0])
    road.key(box, "Return")
    window = road.window(TITLE + road.account, 30, program=PROGRAM)
    if road.windows("温馨提示", program=PROGRAM):
        raise StepFailed("a second message: the new documentary.db did not open")
    with sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, "documentary.db"), uri=True, timeout=5) as db:
        tables = {row[0] for row in db.execute("select name from sqlite_master where type='table'")}
    if not {"User", "Setting", "RevTradeData", "SendTradeData"} <= tables:
        raise StepFailed("the new documentary.db holds %s" % sorted(tables))
    road.key(window, "alt+F4")
    road.wait("Mirrordesk ends", lambda: not road.running(PROGRAM), 30)


STEPS = [
    ("mirrordesk-opens", open_mirrordesk),
    ("followed-added", add_followed),
    ("main-account-login", main_login),
    ("followed-started", start_followed),
    ("copy-reaches-main", followed_trades),
    ("mirrordesk-closes", close_mirrordesk),
    ("mirrordesk-damaged-database", damaged_database),
]
