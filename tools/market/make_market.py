#!/usr/bin/env python3
"""Writes the sample market from a seed: the reference data and history bars the stand-in
business and data server serves (its root and start script), the simulated exchange's setup,
the trading-time rules for the program's update/ folder and the publisher's contract list.

    make_market.py --out DIR --seed N --account ID --password-file FILE
                   --standin-port P --mqtt-port P --exchange-port P [--days N]
                   [--now T | --offset-file FILE]

The password is read from FILE (the demo account's settings) and lands only in the stand-in's
script, which only the owner may read. The reference texts are GBK, as the business server
sends them.
"""

import argparse
import datetime
import json
import os
import shutil
import time
from urllib.parse import quote

import run_support
import sample_market as sm


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def write_json(path, obj, encoding="gbk"):
    write(path, json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode(encoding))


# Seconds between two ticks of the tick day files.
TICK_SECONDS = 15
# The terminal's playback panel first offers the main contract over the days since this many
# calendar days before today.
PLAYBACK_RANGE_DAYS = 5


def day_seconds(day):
    return int(time.mktime((day.year, day.month, day.day, 0, 0, 0, 0, 0, -1)))


class Market:
    def __init__(self, args):
        self.args = args
        self.now = args.now
        self.today = datetime.date.fromtimestamp(self.now)
        self.products = sm.products()
        self.contracts = {p.code: sm.contracts_of(p, self.today) for p in self.products}
        self.models = {code: sm.PriceModel(args.seed, p, code)
                       for p in self.products for code in self.contracts[p.code]}
        first = self.today - datetime.timedelta(days=400)
        last = self.today + datetime.timedelta(days=400)
        self.closed = sm.holidays(first, last)
        # The market trades on the day of the run and the next, whatever the calendar says, and
        # on every trading day whose session holds the run's start (a night session begun the
        # evening before, else the day in progress would be days before the quotes of now).
        keep = {self.today, self.today + datetime.timedelta(days=1)}
        for p in self.products:
            keep.update(sm.trading_days_holding(p, self.now))
        self.closed -= keep
        self.rules = []

    def previous_trading_day(self, day):
        day -= datetime.timedelta(days=1)
        while day in self.closed:
            day -= datetime.timedelta(days=1)
        return day

    def rule(self, path, name, query=None, content="application/json"):
        rule = {"path": path, "file": name, "contentType": content}
        if query is not None:
            rule["query"] = query
        self.rules.append(rule)

    def edition_rules(self, path, name, query):
        """A rule for each market edition number the query may end in (0 domestic, 1 foreign)."""
        for edition in "01":
            self.rule(path, name, query + edition)

    def www(self, name):
        return os.path.join(self.args.out, "www", name)

    def goods(self):
        out = {}
        for code, name, source, _, _ in sm.EXCHANGES:
            instruments = {}
            for p in (p for p in self.products if p.exchange == code):
                listed = self.contracts[p.code]
                ranges = p.ranges(self.today)
                start, end = ranges[0][0], ranges[-1][1]
                entry = {
                    "name": p.name, "othername": p.code.upper(), "ZL": listed[0], "valid_instrument": listed,
                    "minchange": sm.decimal_text(p.tick), "unitworth": sm.decimal_text(p.tick * p.multiplier),
                    "timeremarks": p.remarks(self.today), "starttime": start[:2] + ":" + start[2:4],
                    "endtime": end[:2] + ":" + end[2:4], "margin": "%g" % p.margin,
                    "zepmargin": "%g" % (p.margin + 0.03), "tradeunit": "%g" % p.multiplier,
                    "priceunit": p.unit, "type": "1", "currencytype": p.currency, "updownlimit": "0.1"}
                instruments[p.code] = entry
            out[code] = {"name": name, "source": source, "instrument": instruments}
        write_json(self.www("hy/RecGoods.ashx"), out)

    def calendar(self):
        days = sorted(self.closed)
        write_json(self.www("hy/RecWorkList.ashx"),
                   {"data": [{"wday": "星期%d" % ((d.isoweekday()) % 7), "utime": day_seconds(d)} for d in days]})

    def spans(self):
        """Main-contract spans (allzl), each contract's own span and the one-year list."""
        zl, one_year = [], []
        listed_from = self.today - datetime.timedelta(days=330)
        listed_to = self.today + datetime.timedelta(days=120)
        for p in self.products:
            listed = self.contracts[p.code]
            span = {"hy": listed[0], "starttime": day_seconds(listed_from), "endtime": day_seconds(listed_to)}
            zl.append({"prefix": p.code + "ZL", "data": [span]})
            for code in listed:
                own = {"hy": code, "starttime": day_seconds(listed_from), "endtime": day_seconds(listed_to)}
                one_year.append(own)
                name = "contract/%s.json" % code
                write_json(self.www(name), {"alldata": [{"prefix": code, "data": [own]}]})
                self.edition_rules("/hy/RecContractDay.ashx", name, "AppKey=%s|" % code)
        write_json(self.www("contract/allzl.json"), {"alldata": zl})
        self.edition_rules("/hy/RecContractDay.ashx", "contract/allzl.json", "AppKey=ZL|")
        write_json(self.www("hy/RecContractDay.ashx"), {"alldata": []})
        # The day index of every code: the contract of each trading day with history, for a
        # contract itself and, for the main alias, the main contract.
        for p in self.products:
            current = self.current_day(p)
            listed = self.contracts[p.code]
            for code in listed:
                main = code == listed[0]
                days = [d.strftime("%Y%m%d") for d in self.history_days(p, code, current) + [current]]
                index = {"dataCode": [code] * len(days), "dataTime": days}
                for name in [code, p.code + "ZL"] if main else [code]:
                    for folder in ("webjson", "webjson_wpqh"):
                        write_json(self.www("%s/%s-f.json" % (folder, name)), index)
        write_json(self.www("contract/oneyear.json"), {"alldata": one_year})
        self.rule("/hy/RecContractDay.ashx", "contract/oneyear.json", "hy=OneYearGoods")

    def fees(self):
        for p in self.products:
            name = "fee/%s.json" % p.code
            fee = "%g" % p.fee
            write_json(self.www(name), {"ALLData": {"prefix": p.code, "name": p.name, "tax": "0", "unit": "手",
                                                   "fee_k": fee, "fee_pa": fee, "fee_pb": fee,
                                                   "zep_k": "1", "zep_pa": "1", "zep_pb": "1"}})
            self.rule("/hy/recfee.ashx", name, "appKey=%s|%s" % (self.args.account, p.code))

    def servers(self):
        front = "127.0.0.1:%d" % self.args.standin_port
        # The simulated exchange under every edition's section: the terminal of either edition
        # finds it (the simulation sections name broker 0000 for every entry).
        broker = [{"name": "雀弓远帆", "brokerid": "9999",
                   "hqiplist": [{"ServerName": "本机行情", "ip": front}],
                   "jyiplist": [{"ServerName": "本机交易", "ip": "127.0.0.1:%d" % self.args.exchange_port}]}]
        write_json(self.www("domain/domainlist.ashx"), {"CTP": broker, "CTP模拟": [], "SP": broker, "SP模拟": []})
        write_json(self.www("market/login_quote_server"),
                   {"ret": 0, "sub_ip": "127.0.0.1", "sub_port": self.args.mqtt_port,
                    "download_ip": "127.0.0.1", "download_port": self.args.standin_port})

    def account(self):
        cash = self.args.cash
        write_json(self.www("Settlement/UserAmount.ashx"), {"ALLData": {
            "现金结余": cash, "购买力": cash, "资产净值": cash, "资产总值": cash, "手续费": 0, "控制级数": 1,
            "经纪": "雀弓远帆", "ZEP编号": self.args.account, "子帐户": False, "最高保证金": "%d" % cash,
            "市场类型": "期货"}})
        write_json(self.www("Login/reclogininfoB.ashx"), {"login": 1, "runstatus": 0})
        # The order reply holds the fills the terminal sent: the simulation's positions come back
        # from it at the next start, as from the maker's server.
        self.rules.append({"path": "/trade/getorder.ashx", "ordersFrom": "/Trade/RecOrder.ashx",
                           "contentType": "application/json"})
        write(self.www("Settlement/userwin.ashx"), b"1")
        # Fills and conditional orders sent to the server are taken (answer 1).
        for page in ("Trade/RecOrder.ashx", "trade/RecOrderMA.ashx", "trade/UpdateOrderMA.ashx",
                     "trade/ModifyOrderMA.ashx", "user/RecFuturescompany.ashx"):
            write(self.www(page), b"1")
        # A published strategy's package is taken and its publishing confirmed.
        write(self.www("CL/CLUpdateFile.ashx"), b"1")
        write(self.www("UpFile/UpdateReturn.ashx"), b"ok")
        # New update times every run: the terminal drops what it cached from an earlier one.
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(self.now))
        write_json(self.www("GetUpdateTimeList.ashx"), {"data": [
            {"page": page, "update": stamp}
            for page in ("RecGoods.ashx", "RecWorkList.ashx", "RecContractDay.ashx", "Domainlist.ashx")]})
        write(self.www("LoginSer.aspx"), b"False")
        with open(self.args.password_file, encoding="utf-8") as source:
            demo = source.read()
        password = run_support.setting(demo, "Password")
        # The firm login: the broker's name, the broker account the login dialog shows and sends
        # (the simulated exchange's, see exchange_setup) and 0, so that it shows that account.
        broker_user = run_support.setting(demo, "BrokerUser") or self.args.account
        write(self.www("login/firmLogin.ashx"), ("雀弓远帆|%s|0" % broker_user).encode("gbk"))
        # Each edition of the terminal logs in with its own app key (1 plain, 2 "_Sp").
        for key in ("1", "2"):
            self.rules.append({"path": "/LoginSer.aspx", "body": "True", "contentType": "text/plain",
                               "query": "appKey=%s&name=%s&sign=%s" % (key, quote(self.args.account, safe=""),
                                                                      quote(password, safe=""))})

    def notices(self):
        """The maker's notice server: one unread notice of the market for every account, and its
        page (the message centre polls the count, then the notices)."""
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(self.now))
        write(self.www("Notice/GetNoticeRows.ashx"), b"1")
        write_json(self.www("Notice/GetNotice.ashx"), {"ALLData": [
            {"title": "样例行情开市通知", "status": "0", "id": 1, "createtime": stamp, "level": "3"}]})
        page = ("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"></head>"
                "<body><h2>样例行情开市通知</h2><p>样例行情已于 %s 开市，行情与成交由本机的样例服务提供。</p>"
                "</body></html>" % stamp)
        write(self.www("Notice/infoE.aspx"), page.encode("gbk"))

    def current_day(self, product):
        """The product's trading day in progress: of today and tomorrow the one opened last (a
        Monday opens on the Friday before, before the weekend days that trade), else the trading
        day before."""
        opened = [(sm.session_intervals(product, day)[0][0], day)
                  for day in (self.today, self.today + datetime.timedelta(days=1))]
        return max((o for o in opened if o[0] <= self.now), default=(0, self.previous_trading_day(self.today)))[1]

    def days_before(self, day, count):
        """The `count` trading days before `day`, oldest first."""
        days = []
        while len(days) < count:
            day = self.previous_trading_day(day)
            days.append(day)
        return days[::-1]

    def history_days(self, product, code, current):
        """The past trading days with history: months for the main contract, a week for the others."""
        main = code == self.contracts[product.code][0]
        return self.days_before(current, self.args.days if main else 5)

    def day_file(self, product, code, day):
        """The file of a past trading day's minute bars below his/, written when missing (its bars
        depend on the seed alone)."""
        stamp = day.strftime("%Y%m%d")
        # Named as the client asks for it: the day file with ".zep" appended (plain bytes).
        name = self.www("his/%s/%s/%s-f-%s.dat.zep" % (stamp[:4], stamp, code, stamp))
        if not os.path.exists(name):
            model = self.models[code]
            starts = sm.session_minutes(product, day)
            write(name, b"".join(sm.minute_bar(model, s, starts[0]) for s in starts))
        return name

    def tick_days(self, product):
        """The recent trading days with tick files: the last `--tick-days` before the day in
        progress and every trading day of the playback panel's first range, the five calendar
        days before today (a weekend run counts today as a trading day, so the two differ)."""
        days = self.days_before(self.current_day(product), self.args.tick_days)
        first = self.today - datetime.timedelta(days=PLAYBACK_RANGE_DAYS)
        while self.previous_trading_day(days[0]) >= first:
            days.insert(0, self.previous_trading_day(days[0]))
        return days

    def tick_files(self):
        """Tick day files below his/ for the main contracts' recent trading days, the playback's
        data, and for today in the night part of its evening session (the terminal then asks for
        today's file too), holding the ticks until now. A file is written when missing or short of
        its day, as its ticks depend on the seed alone."""
        for p in self.products:
            code = self.contracts[p.code][0]
            for day in self.tick_days(p):
                self.tick_file(p, code, day)
            if self.in_night_part(p):
                self.tick_file(p, code, self.today, int(self.now))

    def in_night_part(self, product):
        """Whether today is the product's day in progress and its day sessions have not begun: after
        midnight of the evening session that opened it."""
        if self.current_day(product) != self.today:
            return False
        intervals = sm.session_intervals(product, self.today)
        day_begins = [begin for begin, _ in intervals if datetime.date.fromtimestamp(begin) == self.today]
        return bool(day_begins) and self.now < min(day_begins)

    def tick_file(self, product, code, day, until=None):
        stamp = day.strftime("%Y%m%d")
        name = self.www("his/%s/%s/%s-t-%s.dat" % (stamp[:4], stamp, code, stamp))
        intervals = sm.session_intervals(product, day)
        if until is not None:
            intervals = [(begin, min(end, until)) for begin, end in intervals if begin < until]
        size = sum(len(range(begin, end, TICK_SECONDS)) for begin, end in intervals) * sm.BAR.size
        if os.path.exists(name) and os.path.getsize(name) == size:
            return
        write(name, sm.tick_records(self.models[code], intervals, intervals[0][0], TICK_SECONDS))

    def history(self):
        """Minute bars: one file per contract and past trading day below his/, the same files as
        the numbered chunks (oldest first) of each contract's and main alias's history, and the
        bars of the day in progress in their history replies."""
        shutil.rmtree(self.www("chunks"), ignore_errors=True)  # the numbers move with the days
        for p in self.products:
            current = self.current_day(p)
            listed = self.contracts[p.code]
            for code in listed:
                main = code == listed[0]
                past = self.history_days(p, code, current)
                files = [self.day_file(p, code, day) for day in past]
                model = self.models[code]
                starts = sm.session_minutes(p, current)
                # A day in progress whose evening lies before the last past day's end (a Monday's
                # on the Friday, after a weekend day that trades) keeps only its later minutes.
                after = sm.session_intervals(p, past[-1])[-1][1] if past else 0
                rows = [sm.minute_bar(model, s, starts[0]) for s in starts if after <= s and s + 60 <= self.now]
                for name in [code, p.code + "ZL"] if main else [code]:
                    self.history_reply(p, name, rows, files)

    def history_reply(self, product, code, rows, chunks):
        """The history reply of a code: the day's bars and the chunks of the days before, which
        the terminal fetches as <path1><code>_<i>-f.dat with ".zep" appended (gzip or plain)."""
        for index, source in enumerate(chunks, 1):
            link = self.www("chunks/%s_%d-f.dat.zep" % (code, index))
            os.makedirs(os.path.dirname(link), exist_ok=True)
            try:
                os.link(source, link)
            except OSError:
                shutil.copyfile(source, link)
        items = []
        for row in rows:
            values = sm.BAR.unpack(row)[1:11]
            items.append({"data": "|".join("%.10g" % v for v in values)})
        name = "history/%s.json" % code
        write_json(self.www(name), {"ret": 0, "ip": "127.0.0.1", "port": self.args.standin_port, "path": "his",
                                    "path1": "chunks/", "filename": code, "last_index": len(chunks),
                                    "data_list": items})
        self.rule("/market/get_history_data", name, "code=%s&dlt=f&exchangeCode=%s" % (code, product.exchange))

    def ticks(self):
        """The latest tick of every contract and main alias, one reply for any list of codes,
        and each contract's ticks of the last half minute while its session is open."""
        latest = []
        for p in self.products:
            listed = self.contracts[p.code]
            for code in listed:
                source = sm.QuoteSource(self.args.seed, p, code)
                for name in [code, p.code + "ZL"] if code == listed[0] else [code]:
                    text = source.text(self.now, name)
                    latest.append({"first_data": text, "secode_data": text})
                items = []
                if sm.in_session(p, self.now):
                    for t in range(int(self.now) - 29, int(self.now) + 1):
                        f = source.text(t).split("|")
                        # As a bar: time, open, last, high, low, volume, open interest, bid, ask.
                        items.append({"data": "|".join([f[2], f[18], f[3], f[19], f[20]] + f[4:10])})
                name = "today/%s.json" % code
                write_json(self.www(name), {"ret": 0, "data_list": items})
                self.rule("/market/get_today_tick_data", name,
                          "code=%s&num=30&exchangeCode=%s" % (code, p.exchange))
        write_json(self.www("market/get_lastest_tick_data"), {"ret": 0, "data_list": latest})
        write_json(self.www("market/get_today_tick_data"), {"ret": 0, "data_list": []})

    def history_address(self):
        """Where the history files lie, for any contract; an empty reply for unknown requests."""
        address = {"ret": 0, "ip": "127.0.0.1", "port": self.args.standin_port, "path": "his", "path1": "chunks/",
                   "filename": ""}
        write_json(self.www("market/get_history_data_path"), address)
        write_json(self.www("market/get_history_data"), dict(address, last_index=0, data_list=[]))

    def trading_time_rules(self):
        """update/tradingtimerule.json: each product's rule, the one the market's sessions follow."""
        table = {}
        for p in self.products:
            groups = sm.trading_time_rule(p)
            rule = [len(groups)]
            for first, last, sessions in groups:
                rule += [first, last, len(sessions)] + [value for session in sessions for value in session]
            table.setdefault(p.exchange, {})[p.code] = {"rule": rule}
        write_json(os.path.join(self.args.out, "update", "tradingtimerule.json"), {"tradingtime": table}, "utf-8")

    def exchange_setup(self):
        day = self.today
        instruments, prices = [], []
        for p in self.products:
            for code in self.contracts[p.code]:
                model = self.models[code]
                opened = sm.trading_day_start(p, self.now)
                settle = model.settlement_before(opened)
                instruments.append({"code": code, "exchange": p.exchange, "multiplier": p.multiplier,
                                    "marginRatio": p.margin, "openFee": p.fee, "closeFee": p.fee,
                                    "closeTodayFee": p.fee, "feeByMoney": 0, "preSettlement": settle,
                                    "upperLimit": model.on_grid(settle * 1.07),
                                    "lowerLimit": model.on_grid(settle * 0.93)})
                prices.append({"code": code, "price": model.price(self.now), "volume": 0})
        with open(self.args.password_file, encoding="utf-8") as source:
            text = source.read()
        user = run_support.setting(text, "BrokerUser") or self.args.account
        password = run_support.setting(text, "BrokerPassword") or run_support.setting(text, "Password")
        # The same broker account for both adapters: CTP under broker 9999, Devir Izedo as a
        # netting account without a broker id.
        cash = self.args.cash
        accounts = [{"broker": "9999", "user": user, "password": password, "preBalance": cash, "currency": "CNY"},
                    {"broker": "", "user": user, "password": password, "netting": True, "preBalance": cash,
                     "currency": "HKD"}]
        # A second investor of the broker, whom the copy-trading program follows.
        followed, followed_password = followed_account(text, user, password)
        accounts.append({"broker": "9999", "user": followed, "password": followed_password, "preBalance": cash,
                         "currency": "CNY"})
        setup = {"tradingDay": day.strftime("%Y%m%d"), "instruments": instruments, "prices": prices,
                 "accounts": accounts}
        path = os.path.join(self.args.out, "simexchange.json")
        write(path, json.dumps(setup, ensure_ascii=False, indent=1).encode())
        os.chmod(path, 0o600)

    def quote_list(self):
        # Each contract with the names of its history replies: its own and, for the main
        # contract, its main alias's.
        rows = [{"code": code, "exchange": p.exchange, "product": p.code,
                 "replies": [code, p.code + "ZL"] if code == self.contracts[p.code][0] else [code]}
                for p in self.products for code in self.contracts[p.code]]
        write(os.path.join(self.args.out, "quotes.json"),
              json.dumps({"seed": self.args.seed, "contracts": rows}, ensure_ascii=False, indent=1).encode())

    def script(self):
        path = os.path.join(self.args.out, "standin-script.json")
        write(path, json.dumps({"rules": self.rules}, ensure_ascii=False, indent=1).encode())
        os.chmod(path, 0o600)


def followed_account(demo_text, user, password):
    """The followed investor of the demo settings: FollowedUser (the broker account and "F") and
    FollowedPassword (the broker account's)."""
    return (run_support.setting(demo_text, "FollowedUser") or user + "F",
            run_support.setting(demo_text, "FollowedPassword") or password)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=20240410)
    parser.add_argument("--account", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--standin-port", type=int, required=True)
    parser.add_argument("--mqtt-port", type=int, required=True)
    parser.add_argument("--exchange-port", type=int, required=True)
    parser.add_argument("--days", type=int, default=30, help="trading days of minute history")
    parser.add_argument("--tick-days", type=int, default=5, help="recent trading days of tick files")
    parser.add_argument("--cash", type=int, default=10000000, help="the demo account's cash balance")
    parser.add_argument("--now", type=float, help="the market's time (default: its clock's, see --offset-file)")
    parser.add_argument("--offset-file", help="the run's clock-offset file: seconds the market runs ahead")
    args = parser.parse_args()
    if args.now is None:
        args.now = sm.market_now(args.offset_file)
    market = Market(args)
    market.goods()
    market.calendar()
    market.spans()
    market.fees()
    market.servers()
    market.account()
    market.notices()
    market.history()
    market.tick_files()
    market.history_address()
    market.ticks()
    market.trading_time_rules()
    market.exchange_setup()
    market.quote_list()
    market.script()


if __name__ == "__main__":
    main()
