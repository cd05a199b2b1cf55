"""The message centre's steps of the road: the terminal starts it at login, the market's notice
reaches the demo user at its first poll and the terminal's event row reaches its list; started
again with mail through an SMTP sink on a store without the notice, the market's notice becomes
an unread activity row that pops up at the screen's corner and is mailed to the account's list;
a double click opens the notice's page. Without a notification area on this desktop the window
lives minimised, and its close box ends the program."""

import json
import os
import sqlite3
import subprocess
import time

import run_support
from road_driver import SOURCE, StepFailed, steady

PROGRAM = "Notehub_Sp"
MAIN_TITLE = "雀弓消息中心"
POPUP_TITLE = "雀弓信息中心"
VIEWER_TITLE = "消息"
LOG = "message.txt"
LOGIN_ROW = "账号已经登录实盘"
NOTICE_TITLE = "样例行情开市通知"
# The window's tabs and the first row of a list (client pixels).
TAB_SYSTEM = (30, 12)
TAB_ACTIVITY = (92, 12)
FIRST_ROW = (120, 52)
# Where the popup's title and body come, at the screen's bottom right corner.
POPUP_CORNER = (1360, 745, 230, 100)


def windows_named(road, title, managed=True):
    """The program's windows of that title: those the window manager keeps, shown or minimised,
    or (`managed` false) those shown on their own, as the popup is."""
    found = []
    for window in road.x("search", "--class", PROGRAM).split():
        values = {}
        for line in road.output(["xprop", "-id", window, "_NET_WM_NAME", "WM_STATE"]).splitlines():
            name, _, value = line.partition(" = ")
            values[name.split("(")[0]] = value.strip().strip('"')
        if values.get("_NET_WM_NAME") != title:
            continue
        if ("WM_STATE" in values) if managed else viewable(road, window):
            found.append(window)
    return found


def viewable(road, window):
    return "IsViewable" in road.output(["xwininfo", "-id", window])


def show(road, window):
    """Brings the minimised window back as the user does from the task list."""
    road.x("windowmap", window)
    road.x("windowactivate", "--sync", window)
    road.x("windowraise", window)
    road.wait("the message centre's window shows", lambda: viewable(road, window), 10)
    steady(road, window, (0, 0, 200, 40))


def screen_pixels(road, rect):
    x, y, width, height = rect
    return subprocess.run(["import", "-display", road.display, "-window", "root", "-crop",
                           "%dx%d+%d+%d" % (width, height, x, y), "rgb:-"], env=road.env, capture_output=True).stdout


def store_rows(road, query):
    path = os.path.join(road.out, "system", "error", "notehub.db")
    try:
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5) as db:
            return db.execute(query).fetchall()
    except sqlite3.Error:
        return []


def show_tabs(road, window, prefix):
    show(road, window)
    road.click(window, *TAB_SYSTEM)
    road.shot(prefix + "-system")
    road.click(window, *TAB_ACTIVITY)
    road.shot(prefix + "-activity")


def started_at_login(road):
    """The terminal started the message centre at login; the row of the broker login reached it
    (the message watch handled it) and its list."""
    window = road.wait("the message centre runs", lambda: windows_named(road, MAIN_TITLE), 30)[0]
    rows = road.wait("the login's event row is stored",
                     lambda: store_rows(road, "select userid, level from message where description like '%%%s%%'"
                                        % LOGIN_ROW), 30)
    road.notehub_user = rows[0][0]
    road.wait("the message watch handled the row", lambda: "g_nCurrentRecord=" in road.log_text(LOG), 30)
    # The sample market names the demo user in the store and has the notices polled every half
    # minute: its notice came long before this step.
    road.wait("the market's notice reached the demo user", lambda: store_rows(
        road, "select msg_status from message where msgid = '1' and userid = '%s'" % road.account), 60)
    show_tabs(road, window, "notehub-started")


def notice_popup_and_mail(road):
    """Quit and started again (as at the next login) with mail through an SMTP sink and the
    notice poll every second: the market's notice becomes an unread activity row, pops up at the
    screen's corner and reaches the account's list at the sink."""
    road.key(windows_named(road, MAIN_TITLE)[0], "alt+F4")
    road.wait("the message centre ends", lambda: not road.running(PROGRAM), 30)
    sink = os.path.join(road.root, "sink")
    os.makedirs(os.path.join(sink, "mails"))
    cert, key = os.path.join(sink, "cert.pem"), os.path.join(sink, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    port_file = os.path.join(sink, "port")
    road.notehub_sink = subprocess.Popen(
        ["/usr/bin/python3", os.path.join(SOURCE, "messagecentre", "tests", "aiosmtpd_sink.py"), "--cert", cert, "--key", key,
         "--port-file", port_file, "--user", "robot", "--password", "s3cret", "--out-dir", os.path.join(sink, "mails")],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    road.processes.append(road.notehub_sink)
    road.wait("the SMTP sink listens", lambda: os.path.exists(port_file), 20)
    with open(port_file, encoding="utf-8") as source:
        port = source.read().strip()
    ini = os.path.join(road.out, "config", "config.ini")
    with open(ini, encoding="gbk") as source:
        text = source.read()
    text = run_support.set_values(text, {
        "Mail": {"CaFile": cert},
        "MailAccount1": {"Host": "127.0.0.1", "Port": port, "Sender": "robot@sink.test", "User": "robot",
                         "Password": "s3cret"},
        "Notehub": {"NoticePeriodMs": 1000}})
    with open(ini, "w", encoding="gbk", newline="") as target:
        target.write(text)
    # As at a start before the notice came: the store keeps the rows, without the notice's.
    with sqlite3.connect(os.path.join(road.out, "system", "error", "notehub.db"), timeout=30) as db:
        db.execute("delete from message where msgid = '1'")
    user = road.notehub_user
    folder = os.path.join(road.out, "user", user)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "NotehubNotifyList.json"), "w", encoding="gbk") as out:
        json.dump({user: "desk@sink.test;"}, out)
    corner = screen_pixels(road, POPUP_CORNER)
    road.processes.append(subprocess.Popen([os.path.join(road.out, PROGRAM)], cwd=road.out, env=road.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    road.wait("the notice pops up", lambda: windows_named(road, POPUP_TITLE, managed=False), 30)
    road.wait("the popup is drawn at the screen's corner", lambda: screen_pixels(road, POPUP_CORNER) != corner, 10)
    road.shot("notehub-popup")
    mails = os.path.join(sink, "mails")
    road.wait("the notice is mailed", lambda: os.listdir(mails), 60)
    with open(os.path.join(mails, sorted(os.listdir(mails))[0]), encoding="utf-8") as source:
        mail = json.load(source)
    if mail["subject"] != user + "通知事件" or mail["rcpt_tos"][0] != "desk@sink.test":
        raise StepFailed("the mail is %s to %s" % (mail["subject"], mail["rcpt_tos"]))
    if NOTICE_TITLE not in mail["parts"][0]["text"]:
        raise StepFailed("the mail says: " + mail["parts"][0]["text"][:200])
    rows = store_rows(road, "select level, msg_status from message where msgid = '1' and userid = '%s'" % user)
    if rows != [(3, "0")] and rows != [("3", "0")]:
        raise StepFailed("the notice's row is %s" % (rows,))


def notice_page(road):
    """The window shows both tabs; a double click on the notice's row opens its page in the
    viewer, and once the viewer is closed the row is read."""
    window = windows_named(road, MAIN_TITLE)[0]
    show_tabs(road, window, "notehub-notice")
    road.x("mousemove", "--window", window, *FIRST_ROW)
    road.x("click", "--repeat", "2", "--delay", "80", "1")
    viewer = road.wait("the viewer opens", lambda: windows_named(road, VIEWER_TITLE), 20)[0]
    time.sleep(0.5)
    road.shot("notehub-viewer")
    road.key(viewer, "Escape")
    road.wait("the viewer closes", lambda: not windows_named(road, VIEWER_TITLE), 10)
    road.wait("the notice is read", lambda: store_rows(
        road, "select msg_status from message where msgid = '1' and userid = '%s'" % road.notehub_user) == [("1",)], 10)
    road.shot("notehub-read")


def quit_notehub(road):
    """Its close box ends the message centre (no notification area to keep it in)."""
    road.key(windows_named(road, MAIN_TITLE)[0], "alt+F4")
    road.wait("the message centre ends", lambda: not road.running(PROGRAM), 30)
    road.notehub_sink.terminate()
    road.notehub_sink.wait(10)


STEPS = [
    ("notehub-started-at-login", started_at_login),
    ("notehub-notice-popup-mail", notice_popup_and_mail),
    ("notehub-notice-page", notice_page),
    ("notehub-quit", quit_notehub),
]
