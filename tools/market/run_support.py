#!/usr/bin/env python3
"""The small steps of run-market.sh:

    run_support.py offset                 the seconds the market's clock runs ahead: to the
                                          Beijing time MARKET_CLOCK ("YYYY-MM-DD HH:MM", for a
                                          test) from now, 0 without it
    run_support.py clock OFFSET_FILE [PRODUCT]
                                          the sample clock at the market's time: a TZ value, then
                                          a note when it is not the exchanges' own time; with a
                                          product code, a clock in that product's session for
                                          the next hour
    run_support.py open QUOTES_JSON OFFSET_FILE
                                          the contracts of the list whose session holds the next
                                          minutes of a run at the market's time
    run_support.py ports N                N free loopback ports
    run_support.py wait PORT...           waits (at most 20 s) until each port accepts
    run_support.py settings --out DIR --market DIR --account ID --demo FILE --business-port P
                            --mqtt-port P --exchange-port P
                                          the terminal's settings for the sample market
"""

import argparse
import json
import os
import random
import shutil
import socket
import sqlite3
import sys
import time

import sample_market as sm

EXCHANGE_ZONE = "Asia/Shanghai"


def trading_share(t):
    """The share of the sample products whose session holds the local clock at t."""
    products = sm.products()
    return sum(sm.in_session(p, t) for p in products) / len(products)


# The local hours of the day sessions a "/day" clock asks for, and of the small hours a
# "/night" clock asks for (an evening session run on past midnight).
DAY_HOURS = (9, 15)
NIGHT_HOURS = (0, 4)
# The minutes a run uses a contract for: a clock's zone has one whose session holds them all.
OPEN_MINUTES = 11


def with_zone(zone):
    os.environ["TZ"] = zone
    time.tzset()


def holds(product, t, minutes):
    """Whether the product's session holds every minute from t on for `minutes`."""
    return all(sm.in_session(product, t + 60 * minute) for minute in range(minutes))


def zone_of(now, product_code=None):
    """The zone of the sample clock at `now`, and a note when it is not the exchanges' own: the
    exchanges' zone while a session holds the next minutes of a run (`OPEN_MINUTES`), else the
    whole hours east of UTC nearest to theirs where half the products trade and one holds them.
    With a product code, the zone where that product's session holds the next hour (for a run
    that must trade it)."""
    products = sm.products()
    if product_code:
        # "HSI/day": the product's day session, clear of the night sessions after midnight;
        # "EC/night": its evening session after midnight.
        product_code, _, part = product_code.partition("/")
        product = next(p for p in products if p.code == product_code)
        wanted = {"day": DAY_HOURS, "night": NIGHT_HOURS}.get(part)
        def fits(_exchanges):
            if wanted and not wanted[0] <= time.localtime(now).tm_hour < wanted[1]:
                return False
            return holds(product, now, 61)
    else:
        def fits(exchanges):
            share = trading_share(now)
            return (share > 0 if exchanges else share >= 0.5) and any(holds(p, now, OPEN_MINUTES) for p in products)
    with_zone(EXCHANGE_ZONE)
    if fits(True):
        return EXCHANGE_ZONE, None
    closed_at = time.strftime("%H:%M", time.localtime(now))
    closed = "%s does not trade for the next hour" % product_code if product_code else "the exchanges are closed"
    # Whole hours east of UTC, nearest to the exchanges' UTC+8 first.
    for hours in sorted(range(-12, 15), key=lambda h: (abs(h - 8), h)):
        zone = "ZEP%+d" % -hours  # POSIX zones count hours west of UTC
        with_zone(zone)
        if fits(False):
            return zone, "%s (%s in Beijing): the sample market runs on the clock of UTC%+d, where it is %s" % (
                closed, closed_at, hours, time.strftime("%H:%M", time.localtime(now)))
    with_zone(EXCHANGE_ZONE)
    return EXCHANGE_ZONE, "%s (%s in Beijing) and no clock of whole hours has a session: the sample market " \
        "runs on Beijing time without quotes" % (closed, closed_at)


def clock(offset_path, product_code=None):
    zone, note = zone_of(sm.market_now(offset_path), product_code)
    print(zone if note is None else "%s %s" % (zone, note))


def offset(text):
    """Seconds from now to the Beijing time `text` ("YYYY-MM-DD HH:MM"); 0 for an empty text."""
    if not text:
        return 0
    with_zone(EXCHANGE_ZONE)
    try:
        return int(time.mktime(time.strptime(text, "%Y-%m-%d %H:%M")) - time.time())
    except ValueError:
        sys.exit("run_support: MARKET_CLOCK %r is not a Beijing time YYYY-MM-DD HH:MM" % text)


def lowest_ephemeral_port():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def ports(count):
    """Free ports below the range the kernel hands to outgoing connections: a port picked there
    and released could be taken as a client's own port (of another test running beside) before
    the server binds it."""
    low = lowest_ephemeral_port()
    first = 20000 if low > 21000 else 1024
    picked = []
    for port in random.sample(range(first, low), low - first):
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        finally:
            s.close()
        picked.append(port)
        if len(picked) == count:
            break
    print(" ".join(str(p) for p in picked))


def wait(port_list):
    deadline = time.monotonic() + 20
    for port in port_list:
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    sys.exit("run_support: nothing accepts on port %d" % port)
                time.sleep(0.1)


# How often the message centre asks for the notices on the sample market.
NOTICE_PERIOD_MS = 30000


def set_values(ini_text, values_by_section):
    """The INI text with the named keys of the named sections set (added at the section's end, or
    in a new section, where missing), the rest kept."""
    lines, section, missing = [], None, {name: dict(values) for name, values in values_by_section.items()}

    def close(section):
        lines.extend("%s=%s" % item for item in missing.pop(section, {}).items())

    for line in ini_text.splitlines():
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            close(section)
            section = stripped[1:-1]
        elif section in missing and "=" in stripped:
            key = stripped.split("=", 1)[0].strip()
            if key in missing[section]:
                line = "%s=%s" % (key, missing[section].pop(key))
        lines.append(line)
    close(section)
    for name in list(missing):
        lines.append("[%s]" % name)
        close(name)
    return "\r\n".join(lines) + "\r\n"


def setting(text, key):
    """A key=value line of an INI text (the first one of that key)."""
    for line in text.splitlines():
        name, sep, value = line.partition("=")
        if sep and name.strip() == key:
            return value.strip()
    return ""


def announce_market(out, account):
    """A row of the message centre's store for the demo user, saying that the market opened: the
    centre polls the notices of the accounts its rows name from its start on, so the market's
    notice reaches the demo user at the first poll."""
    folder = os.path.join(out, "system", "error")
    os.makedirs(folder, exist_ok=True)
    with sqlite3.connect(os.path.join(folder, "notehub.db"), timeout=30) as db:
        db.execute("CREATE TABLE IF NOT EXISTS message (event, level, description, time, userid, msgid, msg_status, "
                   "id INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE)")
        db.execute("INSERT INTO message (event, level, description, time, userid, msgid, msg_status) "
                   "VALUES (?, '1', ?, ?, ?, '', '')",
                   ("样例行情", "样例行情已开市，行情与成交由本机的样例服务提供", time.strftime("%Y-%m-%d %H:%M:%S"), account))


# The contract the side programs' settings name for the demo user where the programs' own default
# is a contract the sample market does not list.
DEFAULT_CONTRACT = "HSIZL"


def default_contracts(out, account):
    """The optimiser's settings of the demo user, when it has none, on the market's contract (with
    the optimiser's own defaults for the rest), and the evaluation desk's chart at start-up."""
    folder = os.path.join(out, "system", "user", account)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "TunesmithSetting.json")
    if not os.path.exists(path):
        with open(path, "w", encoding="utf-8") as target:
            json.dump({"ContractDef": DEFAULT_CONTRACT, "Contract": DEFAULT_CONTRACT, "CycType": 60, "CycVal": 1,
                       "Capital": 1000000, "TimeStart": "", "TimeEnd": ""}, target, indent=3)
    # The desk's file also holds the capital and dates of its last run, which stay.
    folder = os.path.join(out, "user", account)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "EvaluationConfig.json")
    try:
        with open(path, encoding="utf-8") as source:
            values = json.load(source)
    except (OSError, ValueError):
        values = {}
    if not isinstance(values, dict):
        values = {}
    if "strContract" not in values:
        values["strContract"] = DEFAULT_CONTRACT
        with open(path, "w", encoding="utf-8") as target:
            json.dump(values, target, indent=3)


def settings(args):
    out = args.out
    ini = os.path.join(out, "config", "config.ini")
    with open(ini, encoding="gbk") as source:
        text = source.read()
    servers = {section: {"IP": "127.0.0.1", "Port": port} for section, port in (
        ("BusinessServer", args.business_port), ("DataServer", args.business_port), ("MqttServer", args.mqtt_port))}
    # The message centre polls the notices every half minute: the market's notice comes soon.
    text = set_values(text, dict(servers, Notehub={"NoticePeriodMs": NOTICE_PERIOD_MS}))
    with open(ini, "w", encoding="gbk", newline="") as target:
        target.write(text)
    # The automatic login of the demo account; its password comes from the environment.
    with open(os.path.join(out, "DebugSettings.json"), "w", encoding="utf-8") as target:
        json.dump({"OpenUpdater": 0, "OpenAutoLogin": 1, "AutoLoginId": args.account}, target)
    sysset = os.path.join(out, "config", "sysset.json")
    values = {}
    if os.path.exists(sysset):
        try:
            with open(sysset, encoding="gbk") as source:
                values = json.load(source)
        except ValueError:
            values = {}
    values["DisclaimerStatus"] = "1"  # the demo account has accepted the disclaimer
    with open(sysset, "w", encoding="gbk") as target:
        json.dump(values, target, ensure_ascii=False)
    announce_market(out, args.account)
    default_contracts(out, args.account)
    os.makedirs(os.path.join(out, "update"), exist_ok=True)
    shutil.copyfile(os.path.join(args.market, "update", "tradingtimerule.json"),
                    os.path.join(out, "update", "tradingtimerule.json"))
    # Downloads of an earlier run name other ports and another day.
    for name in ("Instrument.json", "holiday.json", "ServerData.json", "OneYearGoods.json", "FileUpdateTime.json"):
        path = os.path.join(out, "update", name)
        if os.path.exists(path):
            os.remove(path)
    for folder in ("update/code", "hisdata"):
        shutil.rmtree(os.path.join(out, folder), ignore_errors=True)
    # The broker connection to the simulated exchange for the demo account: the terminal's
    # market edition trades through the Devir Izedo adapter, whose front is host:port; the
    # password is read only from a file nobody else may read.
    with open(args.demo, encoding="utf-8") as source:
        demo = source.read()
    broker = os.path.join(out, "Hq_Config.ini")
    descriptor = os.open(broker, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.fchmod(descriptor, 0o600)
    with os.fdopen(descriptor, "w", encoding="gbk", newline="") as target:
        target.write("[CTP TRADE]\r\nIP=127.0.0.1:%d\r\nPort=9999\r\nUser=%s\r\nPassword=%s\r\n" % (
            args.exchange_port, setting(demo, "BrokerUser") or args.account,
            setting(demo, "BrokerPassword") or setting(demo, "Password")))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command = sys.argv[1]
    if command == "offset":
        print(offset(os.environ.get("MARKET_CLOCK", "")))
    elif command == "clock":
        clock(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    elif command == "open":
        with open(sys.argv[2], encoding="utf-8") as source:
            rows = json.load(source)["contracts"]
        by_code = {p.code: p for p in sm.products()}
        now = sm.market_now(sys.argv[3])
        print(" ".join(r["code"] for r in rows if holds(by_code[r["product"]], now, OPEN_MINUTES)))
    elif command == "ports":
        ports(int(sys.argv[2]))
    elif command == "wait":
        wait([int(p) for p in sys.argv[2:]])
    elif command == "settings":
        parser = argparse.ArgumentParser()
        for name in ("--out", "--market", "--account"):
            parser.add_argument(name, required=True)
        parser.add_argument("--demo", required=True)
        parser.add_argument("--business-port", type=int, required=True)
        parser.add_argument("--mqtt-port", type=int, required=True)
        parser.add_argument("--exchange-port", type=int, required=True)
        settings(parser.parse_args(sys.argv[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
