"""The sample market's calendar, sessions and prices, against hand-worked dates and times."""

import argparse
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
os.environ["TZ"] = "Asia/Shanghai"
time.tzset()

import make_market  # noqa: E402
import market_replies  # noqa: E402
import run_support  # noqa: E402
import sample_market as sm  # noqa: E402

PRODUCTS = {p.code: p for p in sm.products()}


def at(text):
    return time.mktime(time.strptime(text, "%Y-%m-%d %H:%M"))


class SampleMarketTest(unittest.TestCase):
    def test_listed_contracts_are_the_next_months_of_their_cycle(self):
        day = datetime.date(2026, 12, 17)
        cases = [("HSI", ["HSIF7", "HSIG7", "HSIH7"]), ("ES", ["ESH7", "ESM7", "ESU7"]),
                 ("PL", ["PLF7", "PLJ7", "PLN7"]), ("NK", ["NKH7", "NKM7", "NKU7"])]
        for product, codes in cases:
            self.assertEqual(sm.contracts_of(PRODUCTS[product], day), codes, product)

    def test_sessions_wrap_midnight_and_move_with_american_summer_time(self):
        cases = [("HSI", "2026-12-18 00:30", True), ("HSI", "2026-12-18 03:30", False),
                 ("HSI", "2026-12-18 09:10", False), ("HSI", "2026-12-18 09:15", True),
                 ("HSI", "2026-12-18 12:30", False), ("CL", "2026-12-18 06:30", False),
                 ("CL", "2026-12-18 07:30", True), ("CL", "2026-07-17 05:30", False),
                 ("CL", "2026-07-17 06:30", True), ("NK", "2026-12-18 14:40", False),
                 # No trading day holds a Sunday evening or the small hours of a Monday.
                 ("HSI", "2026-12-14 02:17", False), ("HSI", "2026-12-13 20:00", False),
                 ("HSI", "2026-12-12 01:00", True), ("CN", "2026-12-14 04:30", False),
                 ("ES", "2026-12-14 02:17", True)]
        for product, when, expected in cases:
            self.assertEqual(sm.in_session(PRODUCTS[product], at(when)), expected, (product, when))

    def test_a_monday_night_session_lies_on_the_friday_before(self):
        hsi = PRODUCTS["HSI"]
        monday, friday = datetime.date(2026, 12, 14), datetime.date(2026, 12, 11)
        first, last = sm.session_intervals(hsi, monday)[0]
        self.assertEqual(first, at("2026-12-11 17:15"))
        self.assertEqual(last, at("2026-12-12 03:00"))
        minutes = sm.session_minutes(hsi, monday)
        self.assertEqual(len(minutes), (585 + 165 + 210))  # 17:15-03:00, 09:15-12:00, 13:00-16:30

    def test_prices_come_from_the_seed_on_the_tick_grid_and_run_on(self):
        hsi = PRODUCTS["HSI"]
        t = at("2026-12-18 10:00")
        a, b = sm.PriceModel(7, hsi, "HSIF7"), sm.PriceModel(7, hsi, "HSIF7")
        self.assertEqual([a.price(t + s) for s in range(60)], [b.price(t + s) for s in range(60)])
        self.assertNotEqual([a.price(t + s) for s in range(60)],
                            [sm.PriceModel(8, hsi, "HSIF7").price(t + s) for s in range(60)])
        steps = [abs(a.price(t + s + 1) - a.price(t + s)) for s in range(600)]
        self.assertLessEqual(max(steps), 6 * hsi.tick)  # the second's noise and the waves' drift
        self.assertTrue(all(float(a.price(t + s)).is_integer() for s in range(60)))

    def test_the_calendar_closes_weekends_and_holidays(self):
        closed = sm.holidays(datetime.date(2026, 12, 24), datetime.date(2027, 1, 4))
        self.assertEqual(sorted(closed), [datetime.date(2026, 12, 25), datetime.date(2026, 12, 26),
                                          datetime.date(2026, 12, 27), datetime.date(2027, 1, 1),
                                          datetime.date(2027, 1, 2), datetime.date(2027, 1, 3)])


class RuleFileTest(unittest.TestCase):
    """The market's own test of an open session against the rule file it hands the terminal, read
    as the terminal places a tick: the trading day of the tick's date, the next while the tick lies
    after that day's first session, the one before while before it."""

    WEEKS = [("2026-12-14", True), ("2026-07-13", False)]  # Mondays, in American winter or summer

    @staticmethod
    def sessions_of(rule, day, winter):
        groups, i = [], 1
        for _ in range(rule[0]):
            first, last, count = rule[i:i + 3]
            groups.append((first, last, [rule[i + 3 + 4 * k:i + 7 + 4 * k] for k in range(count)]))
            i += 3 + 4 * count
        weekday = time.localtime(day).tm_wday  # Monday 0
        shift = 100 if winter else 0
        out = []
        for first, last, sessions in groups:
            if first <= weekday <= last:
                for start_day, start, end_day, end in sessions:
                    out.append((day + start_day * 86400 + (start + shift) // 100 * 3600 + (start + shift) % 100 * 60,
                                day + end_day * 86400 + (end + shift) // 100 * 3600 + (end + shift) % 100 * 60))
                break
        return out

    def terminal_places(self, rule, t, winter):
        day = sm.midnight(t)
        for _ in range(5):
            sessions = self.sessions_of(rule, day, winter)
            if any(begin <= t < end for begin, end in sessions):
                return True
            if not sessions or t >= sessions[0][0]:
                day += 86400
            elif sm.midnight(sessions[0][0]) == day:
                day -= 86400
            else:
                return False
        return False

    def test_every_half_hour_of_a_week_the_market_and_its_rule_file_agree(self):
        with tempfile.TemporaryDirectory() as out:
            args = argparse.Namespace(out=out, seed=3, account="M1", now=at("2026-12-14 10:00"))
            make_market.Market(args).trading_time_rules()
            with open(os.path.join(out, "update/tradingtimerule.json"), encoding="utf-8") as source:
                table = json.load(source)["tradingtime"]
        for monday, american_winter in self.WEEKS:
            for p in PRODUCTS.values():
                rule = table[p.exchange][p.code]["rule"]
                winter = american_winter and p.exchange in ("CME", "NYMEX")
                opened = 0
                for half_hour in range(336):
                    t = at(monday + " 00:00") + 1800 * half_hour
                    expected = self.terminal_places(rule, t, winter)
                    self.assertEqual(sm.in_session(p, t), expected, (p.code, time.ctime(t)))
                    opened += expected
                self.assertGreater(opened, 60, p.code)  # every product trades some of the week


class ClockTest(unittest.TestCase):
    def tearDown(self):
        run_support.with_zone("Asia/Shanghai")

    def test_the_clock_lies_where_a_session_holds_the_next_minutes_of_a_run(self):
        """Across the American close (06:00 in Beijing in winter, when the exchanges' zone still
        has a few minutes of trading) and the small hours, a plain clock has a contract whose
        session holds the next eleven minutes, an "HSI/day" clock holds HSI's day session for
        the next hour and an "EC/night" clock EC's evening session after midnight."""
        hsi = PRODUCTS["HSI"]
        for start in ("2026-12-18 05:40", "2026-12-18 02:50", "2026-12-18 16:20"):
            for minute in range(0, 25):
                now = at(start) + 60 * minute
                zone, _ = run_support.zone_of(now)
                run_support.with_zone(zone)
                self.assertTrue(any(all(sm.in_session(p, now + 60 * m) for m in range(11)) for p in PRODUCTS.values()),
                                (start, minute, zone))
                run_support.with_zone("Asia/Shanghai")
                zone, _ = run_support.zone_of(now, "HSI/day")
                run_support.with_zone(zone)
                self.assertTrue(9 <= time.localtime(now).tm_hour < 15, (start, minute, zone))
                self.assertTrue(all(sm.in_session(hsi, now + 60 * m) for m in range(61)), (start, minute, zone))
                run_support.with_zone("Asia/Shanghai")
                zone, _ = run_support.zone_of(now, "EC/night")
                run_support.with_zone(zone)
                self.assertTrue(0 <= time.localtime(now).tm_hour < 4, (start, minute, zone))
                self.assertTrue(all(sm.in_session(PRODUCTS["EC"], now + 60 * m) for m in range(61)), (start, minute, zone))
                run_support.with_zone("Asia/Shanghai")


class SettingsTest(unittest.TestCase):
    def test_ini_values_are_set_in_place_added_to_their_section_or_in_a_new_one(self):
        text = "[A]\r\nPort=1\r\nName=x\r\n\r\n[B]\r\nIP=10.0.0.1\r\n"
        got = run_support.set_values(text, {"A": {"Port": 7}, "B": {"IP": "127.0.0.1", "Port": 8},
                                            "Notehub": {"NoticePeriodMs": 30000}})
        self.assertEqual(got, "[A]\r\nPort=7\r\nName=x\r\n\r\n[B]\r\nIP=127.0.0.1\r\nPort=8\r\n"
                              "[Notehub]\r\nNoticePeriodMs=30000\r\n")
        # A second run finds its own values and sets them again, adding nothing.
        self.assertEqual(run_support.set_values(got, {"Notehub": {"NoticePeriodMs": 30000}}), got)

    def test_the_side_programs_start_on_a_contract_of_the_market_and_keep_the_users_values(self):
        with tempfile.TemporaryDirectory() as out:
            folder = os.path.join(out, "system", "user", "F000001")
            os.makedirs(os.path.join(out, "user", "F000001"))
            desk = os.path.join(out, "user", "F000001", "EvaluationConfig.json")
            with open(desk, "w", encoding="utf-8") as target:
                json.dump({"nInitCapital": 250000, "strStartTime": "20240403"}, target)
            run_support.default_contracts(out, "F000001")
            with open(desk, encoding="utf-8") as source:
                self.assertEqual(json.load(source), {"nInitCapital": 250000, "strStartTime": "20240403",
                                                     "strContract": "HSIZL"})
            with open(os.path.join(folder, "TunesmithSetting.json"), encoding="utf-8") as source:
                self.assertEqual(json.load(source)["Contract"], "HSIZL")
            # The user's own choice stays on the next run.
            with open(desk, "w", encoding="utf-8") as target:
                json.dump({"strContract": "ECZL"}, target)
            run_support.default_contracts(out, "F000001")
            with open(desk, encoding="utf-8") as source:
                self.assertEqual(json.load(source), {"strContract": "ECZL"})


class HistoryTest(unittest.TestCase):
    """The history the data server gives a chart: the bars of the trading day in progress in the
    reply, the days before as numbered chunks, oldest first."""

    def market(self, when, out):
        args = argparse.Namespace(out=out, seed=3, account="M1", standin_port=1, mqtt_port=2, exchange_port=3,
                                  days=3, now=at(when))
        market = make_market.Market(args)
        market.products = [p for p in market.products if p.code in ("HSI", "ES")]
        market.history()
        return market

    def test_the_reply_holds_the_day_in_progress_and_the_chunks_the_days_before(self):
        # (clock, code, bars of the reply, the first one's time, chunks, the newest chunk's span)
        hk = ("2026-12-16 17:15", "2026-12-17 16:30")
        cases = [("2026-12-17 21:00", "HSIZL", 225, "2026-12-17 17:15", 3, hk),  # the evening session
                 ("2026-12-18 10:00", "HSIF7", 585 + 45, "2026-12-17 17:15", 3, hk),
                 ("2026-12-18 10:00", "HSIG7", 585 + 45, "2026-12-17 17:15", 5, hk),
                 ("2026-12-14 10:00", "HSIZL", 585 + 45, "2026-12-11 17:15", 3,  # a Monday
                  ("2026-12-10 17:15", "2026-12-11 16:30")),
                 ("2026-12-18 06:30", "ESZL", 23 * 60, "2026-12-17 07:00", 3,  # closed: the day before
                  ("2026-12-16 07:00", "2026-12-17 06:00"))]
        for when, code, bars, first, chunks, (begin, end) in cases:
            with tempfile.TemporaryDirectory() as out, self.subTest(when=when, code=code):
                market = self.market(when, out)
                with open(os.path.join(out, "www/history/%s.json" % code), encoding="gbk") as source:
                    reply = json.load(source)
                rows = [float(item["data"].split("|")[0]) for item in reply["data_list"]]
                self.assertEqual(len(rows), bars)
                self.assertEqual(rows[0], at(first))
                self.assertLessEqual(rows[-1] + 60, market.now)
                self.assertEqual((reply["last_index"], reply["filename"], reply["path1"]), (chunks, code, "chunks/"))
                with open(os.path.join(out, "www/chunks/%s_%d-f.dat.zep" % (code, chunks)), "rb") as source:
                    data = source.read()
                self.assertEqual(sm.BAR.unpack(data[:sm.BAR.size])[1], at(begin))
                self.assertEqual(sm.BAR.unpack(data[-sm.BAR.size:])[1] + 60, at(end))
                rule = {"path": "/market/get_history_data", "file": "history/%s.json" % code,
                        "contentType": "application/json",
                        "query": "code=%s&dlt=f&exchangeCode=%s" % (code, "HKFE" if code[0] == "H" else "CME")}
                self.assertIn(rule, market.rules)

    def test_every_code_has_a_day_index_naming_day_files_as_the_client_asks_for_them(self):
        # A Friday morning: the main contract's three days before, the next contract's five.
        with tempfile.TemporaryDirectory() as out:
            market = self.market("2026-12-18 10:00", out)
            market.spans()
            cases = [("HSIZL", "HSIF7", ["20261215", "20261216", "20261217"]),
                     ("HSIF7", "HSIF7", ["20261215", "20261216", "20261217"]),
                     ("HSIG7", "HSIG7", ["20261211", "20261214", "20261215", "20261216", "20261217"])]
            for name, contract, past in cases:
                with self.subTest(name=name):
                    with open(os.path.join(out, "www/webjson_wpqh/%s-f.json" % name), encoding="gbk") as source:
                        index = json.load(source)
                    self.assertEqual(index["dataTime"], past + ["20261218"])
                    self.assertEqual(index["dataCode"], [contract] * (len(past) + 1))
                    # The client asks for <path>/<year>/<day>/<code>-f-<day>.dat with ".zep" appended.
                    for day in past:
                        self.assertTrue(os.path.exists(os.path.join(
                            out, "www/his/%s/%s/%s-f-%s.dat.zep" % (day[:4], day, contract, day))), day)


class LiveRepliesTest(unittest.TestCase):
    """The data server's replies as the published quotes keep them: asked for later in a run, the
    history holds the minutes since the start and the latest tick is the last one published."""

    def test_three_minutes_after_the_start_the_history_holds_the_minutes_since(self):
        start = at("2026-12-18 10:00") + 20
        with tempfile.TemporaryDirectory() as out:
            args = argparse.Namespace(out=out, seed=3, account="M1", standin_port=1, mqtt_port=2, exchange_port=3,
                                      days=2, now=start)
            market = make_market.Market(args)
            market.products = [PRODUCTS["HSI"]]
            market.history()
            market.ticks()
            market.quote_list()
            www = os.path.join(out, "www")
            with open(os.path.join(out, "quotes.json"), encoding="utf-8") as source:
                rows = json.load(source)["contracts"]
            sources = {row["code"]: sm.QuoteSource(3, PRODUCTS["HSI"], row["code"]) for row in rows}
            replies = market_replies.DataReplies(www, rows)
            # Two ticks a second for three minutes, as the publisher sends them.
            for half in range(2 * 180):
                now = start + half / 2
                for source in sources.values():
                    replies.publish(now, source)
                replies.store(list(sources))
            for name in ("HSIF7", "HSIZL", "HSIG7"):
                with open(os.path.join(www, "history/%s.json" % name), encoding="gbk") as source:
                    bars = [item["data"].split("|") for item in json.load(source)["data_list"]]
                times = [float(bar[0]) for bar in bars]
                # The night session, then every minute of the morning up to the one before now.
                self.assertEqual(times[0], at("2026-12-17 17:15"), name)
                self.assertEqual(times[-1], at("2026-12-18 10:02"), name)
                morning = times[times.index(at("2026-12-18 09:15")):]
                self.assertEqual(morning, [at("2026-12-18 09:15") + 60 * i for i in range(48)], name)
                # A minute of the run: its first and last published prices and the extremes between.
                model = sm.PriceModel(3, PRODUCTS["HSI"], "HSIG7" if name == "HSIG7" else "HSIF7")
                minute = at("2026-12-18 10:01")
                prices = [model.price(minute + s / 2) for s in range(120)]
                opened, close, high, low = (float(v) for v in bars[-2][1:5])
                self.assertEqual((opened, close, high, low), (prices[0], prices[-1], max(prices), min(prices)), name)
            with open(os.path.join(www, "market/get_lastest_tick_data"), encoding="gbk") as source:
                latest = {item["first_data"].split("|")[0]: item["first_data"].split("|")
                          for item in json.load(source)["data_list"]}
            last = start + 179.5
            self.assertEqual(float(latest["HSIZL"][2]), last)
            self.assertEqual(float(latest["HSIF7"][3]), sm.PriceModel(3, PRODUCTS["HSI"], "HSIF7").price(last))
            with open(os.path.join(www, "today/HSIF7.json"), encoding="gbk") as source:
                today = [float(item["data"].split("|")[0]) for item in json.load(source)["data_list"]]
            self.assertEqual(today, [last - 29 + s for s in range(30)])


@unittest.skipUnless(os.environ.get("STANDIN_SERVER"), "STANDIN_SERVER names the built stand-in server")
class UploadsTest(unittest.TestCase):
    """The stand-in keeps the demo account's uploads as the business server does: the order reply
    of a second run of the market holds the fills the terminal sent in the first, and its account
    reply the fees of the first run's last account record."""

    def serve(self, out, keep):
        server = subprocess.Popen([os.environ["STANDIN_SERVER"], "--root", os.path.join(out, "www"), "--script",
                                   os.path.join(out, "standin-script.json"), "--keep", keep, "--port", "0"],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait)
        self.addCleanup(server.terminate)
        return "http://" + server.stdout.readline().strip()

    @staticmethod
    def get(base, path, encoding="gbk"):
        with urllib.request.urlopen(base + path, timeout=30) as reply:
            return reply.read().decode(encoding)

    def test_a_second_run_keeps_the_first_runs_uploaded_orders(self):
        with tempfile.TemporaryDirectory() as out:
            demo = os.path.join(out, "demo.ini")
            with open(demo, "w", encoding="utf-8") as target:
                target.write("[DemoAccount]\nAccount=F1\nPassword=pw\n")
            keep = os.path.join(out, "uploads.txt")
            # Two simulated fills (one sent twice, with a Chinese memo as the terminal sends it, in
            # UTF-8; one with a "|" in its memo), a real one and another account's.
            fills = ("F1|1|HSIF7|3|20500|1|T|r|0|101|0|手动开仓|o|e|HSI|30.00",
                     "F1|1|HSIF7|3|20500|1|T|r|0|101|0|手动开仓|o|e|HSI|30.00",
                     "F1|1|HSIF7|3|20510|1|T|r|0|102|0|a|b|o|e|HSI|30.00",
                     "F1|2|HSIF7|3|20520|1|T|r|0|103|0||o|e|HSI|30.00",
                     "F2|1|HSIF7|3|20530|1|T|r|0|104|0||o|e|HSI|30.00")
            for run, sent in enumerate((["F1%7C1%7CHSIF7%7C1%7CT1", "F2%7C1%7CHSIF7%7C2%7CT2"],
                                        ["F1%7C1%7CESH7%7C1%7CT3"])):
                args = argparse.Namespace(out=out, seed=3, account="F1", password_file=demo, cash=10000000,
                                          standin_port=1, mqtt_port=2, exchange_port=3, now=at("2026-12-18 10:00"))
                market = make_market.Market(args)
                market.account()
                market.script()
                base = self.serve(out, keep)
                account = market_replies.AccountReply(os.path.join(out, "www"), keep)
                account.refresh()
                # The second run's account reply has the fees of the first run's simulated fills.
                fees = json.loads(self.get(base, "/Settlement/UserAmount.ashx?appKey=F1"))["ALLData"]["手续费"]
                self.assertEqual(fees, 60.0 if run else 0, run)
                for text in sent:
                    self.assertEqual(self.get(base, "/Trade/RecOrder.ashx?data=" + text), "1")
                if not run:
                    for fill in fills:
                        query = urllib.parse.quote(fill, safe="")
                        self.assertEqual(self.get(base, "/Trade/RecOrder.ashx?data=" + query), "1")
                # The fills' texts come back as they were sent (their memos in UTF-8).
                orders = json.loads(self.get(base, "/trade/getorder.ashx?appKey=F1%7C1%7C0", "utf-8"))["data"]
                expected = ["F1|1|HSIF7|1|T1"] + [f for f in fills if f.startswith("F1|1|")]
                expected += ["F1|1|ESH7|1|T3"] if run else []
                self.assertEqual(orders, expected, run)
                self.doCleanups()


class PlaybackAndBrokerTest(unittest.TestCase):
    def market(self, when, out):
        args = argparse.Namespace(out=out, seed=3, account="M1", standin_port=1, mqtt_port=2, exchange_port=3,
                                  days=3, tick_days=2, now=at(when))
        market = make_market.Market(args)
        market.products = [PRODUCTS["HSI"]]
        return market

    def test_tick_files_hold_the_recent_days_sessions_every_fifteen_seconds(self):
        with tempfile.TemporaryDirectory() as out:
            self.market("2026-12-18 10:00", out).tick_files()  # a Friday
            folder = os.path.join(out, "www/his/2026")
            # The two days before the day in progress, and back to the playback panel's first
            # range from Sunday the 13th on.
            self.assertEqual(sorted(os.listdir(folder)), ["20261214", "20261215", "20261216", "20261217"])
            with open(os.path.join(folder, "20261217/HSIF7-t-20261217.dat"), "rb") as source:
                data = source.read()
        ticks = [sm.BAR.unpack_from(data, i) for i in range(0, len(data), sm.BAR.size)]
        # 17:15-03:00, 09:15-12:00 and 13:00-16:30: 57600 seconds.
        self.assertEqual(len(ticks), 57600 // 15)
        self.assertEqual(ticks[0][1], at("2026-12-16 17:15"))
        self.assertEqual(ticks[-1][1], at("2026-12-17 16:30") - 15)
        self.assertNotIn(at("2026-12-17 12:00"), [t[1] for t in ticks])
        model = sm.PriceModel(3, PRODUCTS["HSI"], "HSIF7")
        for code, when, opened, close, high, low, volume, *_ in ticks[::500]:
            self.assertEqual(close, model.price(when))
            self.assertTrue(low <= close <= high and low <= opened <= high)
        volumes = [t[6] for t in ticks]
        self.assertEqual(volumes, sorted(volumes))

    def test_a_weekend_run_has_tick_files_for_every_day_of_the_playback_panels_first_range(self):
        # The run trades on its own Saturday, and HSI's evening session makes Sunday the day in
        # progress; the panel's range from Monday the 14th to the Saturday needs all six days.
        for when, days in (("2026-12-19 18:00", ["20261214", "20261215", "20261216", "20261217", "20261218",
                                                 "20261219"]),
                           # A Sunday: Saturday is closed again, the five days before cover the range.
                           ("2026-12-20 10:00", ["20261214", "20261215", "20261216", "20261217", "20261218"])):
            with tempfile.TemporaryDirectory() as out:
                market = self.market(when, out)
                market.args.tick_days = 5
                market.tick_files()
                self.assertEqual(sorted(os.listdir(os.path.join(out, "www/his/2026"))), days, when)

    def test_after_midnight_of_an_evening_session_todays_file_holds_the_ticks_until_now(self):
        # Wednesday 01:00: the day in progress is today, opened by Tuesday's 17:15 session; the
        # terminal asks for today's file in the night part. Later the same night it grows.
        with tempfile.TemporaryDirectory() as out:
            for when, seconds in (("2026-12-16 01:00", 7 * 3600 + 45 * 60), ("2026-12-16 02:30", 9 * 3600 + 15 * 60)):
                self.market(when, out).tick_files()
                with open(os.path.join(out, "www/his/2026/20261216/HSIF7-t-20261216.dat"), "rb") as source:
                    data = source.read()
                ticks = [sm.BAR.unpack_from(data, i) for i in range(0, len(data), sm.BAR.size)]
                self.assertEqual(len(ticks), seconds // 15, when)
                self.assertEqual(ticks[0][1], at("2026-12-15 17:15"))
                self.assertEqual(ticks[-1][1], at(when) - 15)
            # By day the terminal takes today from the history reply: no file of today.
            later = os.path.join(out, "day")
            self.market("2026-12-16 10:00", later).tick_files()
            self.assertNotIn("20261216", os.listdir(os.path.join(later, "www/his/2026")))

    def test_a_sunday_night_runs_day_in_progress_has_its_bars_until_now(self):
        # Sunday 01:00 trades by the run's rule, in the night session begun on Saturday evening:
        # the history of the day in progress runs up to the minute before now, where the live
        # quotes go on (it used to hold Friday's session, two days before).
        with tempfile.TemporaryDirectory() as out:
            market = self.market("2026-12-20 01:00", out)
            market.products = [PRODUCTS["EC"]]
            market.history()
            with open(os.path.join(out, "www/history/ECH7.json"), encoding="gbk") as source:
                rows = json.load(source)["data_list"]
        self.assertEqual(float(rows[-1]["data"].split("|")[0]), at("2026-12-20 00:59"))

    def test_every_editions_section_lists_the_simulated_exchange(self):
        with tempfile.TemporaryDirectory() as out:
            self.market("2026-12-18 10:00", out).servers()
            with open(os.path.join(out, "www/domain/domainlist.ashx"), encoding="gbk") as source:
                servers = json.load(source)
        for section in ("CTP", "SP"):
            self.assertEqual(servers[section][0]["jyiplist"][0]["ip"], "127.0.0.1:3", section)


if __name__ == "__main__":
    unittest.main()
