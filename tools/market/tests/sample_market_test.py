"""The sample market's calendar, sessions and prices, against hand-worked dates and times."""

import datetime
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
os.environ["TZ"] = "Asia/Shanghai"
time.tzset()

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
                 ("CL", "2026-07-17 06:30", True), ("NK", "2026-12-18 14:40", False)]
        for product, when, expected in cases:
            self.assertEqual(sm.in_session(PRODUCTS[product], at(when)), expected, (product, when))

    def test_a_monday_night_session_lies_on_the_friday_before(self):
        hsi = PRODUCTS["HSI"]
        monday, friday = datetime.date(2026, 12, 14), datetime.date(2026, 12, 11)
        first, last = sm.session_intervals(hsi, monday, friday)[0]
        self.assertEqual(first, at("2026-12-11 17:15"))
        self.assertEqual(last, at("2026-12-12 03:00"))
        minutes = sm.session_minutes(hsi, monday, friday)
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


if __name__ == "__main__":
    unittest.main()
