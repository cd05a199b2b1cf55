"""The sample market: its products and contracts, trading sessions, calendar and prices.

Every price is a function of the seed, the contract and the time, so the history bars, the
replayed ticks and a publisher restarted later all agree and the prices run on without a jump.
Times are seconds since 1970; calendar texts are of the process's local time (TZ).
"""

import datetime
import hashlib
import math
import struct
import time

# Sessions as the exchanges keep them (hhmmss-hhmmss; a night part past midnight wraps).
DAY = "090000-101500|103000-113000|133000-150000"
NIGHT_2300 = "210000-230000|" + DAY
NIGHT_0100 = "210000-010000|" + DAY
NIGHT_0230 = "210000-023000|" + DAY
INDEX = "093000-113000|130000-150000"
BOND = "093000-113000|130000-151500"

EXCHANGES = [
    # code, name, source number, product table:
    # (product, name, base price, tick, multiplier, margin, sessions, price unit, lot fee)
    ("SHFE", "上海期货交易所", 1, [
        ("rb", "螺纹钢", 3600, 1, 10, 0.10, NIGHT_2300, "元/吨", 3),
        ("hc", "热轧卷板", 3750, 1, 10, 0.10, NIGHT_2300, "元/吨", 3),
        ("cu", "铜", 72000, 10, 5, 0.12, NIGHT_0100, "元/吨", 15),
        ("al", "铝", 19500, 5, 5, 0.12, NIGHT_0100, "元/吨", 3),
        ("au", "黄金", 580, 0.02, 1000, 0.12, NIGHT_0230, "元/克", 10),
        ("ag", "白银", 7600, 1, 15, 0.12, NIGHT_0230, "元/千克", 5),
        ("ru", "天然橡胶", 14500, 5, 10, 0.10, NIGHT_2300, "元/吨", 3),
    ]),
    ("DCE", "大连商品交易所", 2, [
        ("m", "豆粕", 3300, 1, 10, 0.08, NIGHT_2300, "元/吨", 1.5),
        ("i", "铁矿石", 800, 0.5, 100, 0.13, NIGHT_2300, "元/吨", 6),
        ("y", "豆油", 8000, 2, 10, 0.08, NIGHT_2300, "元/吨", 2.5),
        ("p", "棕榈油", 7800, 2, 10, 0.08, NIGHT_2300, "元/吨", 2.5),
        ("c", "玉米", 2400, 1, 10, 0.08, NIGHT_2300, "元/吨", 1.2),
        ("jd", "鸡蛋", 4100, 1, 10, 0.09, DAY, "元/500千克", 1.5),
    ]),
    ("CZCE", "郑州商品交易所", 3, [
        ("SR", "白糖", 6500, 1, 10, 0.07, NIGHT_2300, "元/吨", 3),
        ("CF", "棉花", 15000, 5, 5, 0.07, NIGHT_2300, "元/吨", 4.3),
        ("TA", "精对苯二甲酸", 5800, 2, 5, 0.07, NIGHT_2300, "元/吨", 3),
        ("MA", "甲醇", 2500, 1, 10, 0.07, NIGHT_2300, "元/吨", 2),
        ("AP", "苹果", 8000, 1, 10, 0.10, DAY, "元/吨", 5),
    ]),
    ("CFFEX", "中国金融期货交易所", 4, [
        ("IF", "沪深300股指", 3900, 0.2, 300, 0.12, INDEX, "元/点", 25),
        ("IH", "上证50股指", 2700, 0.2, 300, 0.12, INDEX, "元/点", 25),
        ("IC", "中证500股指", 5600, 0.2, 200, 0.14, INDEX, "元/点", 25),
        ("T", "10年期国债", 103.5, 0.005, 10000, 0.02, BOND, "元", 3),
    ]),
]

# Chinese public holidays the sample calendar closes on (month, day, length in days).
HOLIDAYS = [(1, 1, 1), (4, 4, 3), (5, 1, 5), (6, 10, 1), (9, 15, 1), (10, 1, 7)]


class Product:
    def __init__(self, exchange, row):
        (self.code, self.name, self.base, self.tick, self.multiplier, self.margin, self.sessions,
         self.unit, self.fee) = row
        self.exchange = exchange

    def ranges(self):
        """The sessions as (start, end) hhmmss texts, night first."""
        return [tuple(piece.split("-")) for piece in self.sessions.split("|")]

    def has_night(self):
        return self.sessions.startswith("21")


def products():
    return [Product(code, row) for code, _, _, rows in EXCHANGES for row in rows]


def contract_code(product, year, month):
    # Zhengzhou writes one digit of the year, the others two.
    if product.exchange == "CZCE":
        return "%s%d%02d" % (product.code, year % 10, month)
    return "%s%02d%02d" % (product.code, year % 100, month)


def contracts_of(product, today):
    """The listed contracts of a product on `today`, nearest first: the index futures the next
    three months, the others the next three of their active months."""
    months = [1, 5, 9] if product.exchange in ("DCE", "CZCE") else list(range(1, 13))
    if product.exchange == "CFFEX":
        months = list(range(1, 13))
    found = []
    year, month = today.year, today.month + 1
    while len(found) < 3:
        if month > 12:
            year, month = year + 1, 1
        if month in months:
            found.append(contract_code(product, year, month))
        month += 1
    return found


def holidays(first, last):
    """The closed days between two dates: weekends and the public holidays."""
    closed = set()
    day = first
    while day <= last:
        if day.weekday() >= 5:
            closed.add(day)
        for month, start, length in HOLIDAYS:
            begin = datetime.date(day.year, month, start)
            if begin <= day < begin + datetime.timedelta(days=length):
                closed.add(day)
        day += datetime.timedelta(days=1)
    return closed


def seconds_of(text):
    return int(text[0:2]) * 3600 + int(text[2:4]) * 60 + int(text[4:6])


def in_session(product, clock_seconds):
    """Whether a time of day (seconds after midnight) lies in one of the product's sessions."""
    for start, end in product.ranges():
        a, b = seconds_of(start), seconds_of(end)
        if (a <= clock_seconds < b) if a < b else (clock_seconds >= a or clock_seconds < b):
            return True
    return False


def midnight(t):
    lt = time.localtime(t)
    return int(time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1)))


def clock_of(t):
    lt = time.localtime(t)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec


def _unit(seed, *parts):
    """A number in [0, 1) fixed by the seed and the parts."""
    digest = hashlib.blake2b(("%s|" % seed + "|".join(str(p) for p in parts)).encode(), digest_size=8)
    return int.from_bytes(digest.digest(), "little") / 2.0**64


class PriceModel:
    """One contract's price: slow waves of weeks, days and hours with seeded phases, and a
    small step of its own each second, on the product's tick grid."""

    def __init__(self, seed, product, code):
        self.product = product
        self.code = code
        shift = (_unit(seed, code, "level") - 0.5) * 0.06
        self.level = product.base * (1 + shift)
        self.waves = []
        for period, depth in ((9 * 86400, 0.05), (86400 * 1.7, 0.015), (5400, 0.005), (700, 0.002)):
            stretch = 0.8 + 0.4 * _unit(seed, code, "period", period)
            self.waves.append((period * stretch, depth, 2 * math.pi * _unit(seed, code, "phase", period)))
        self.salt = 1000 * _unit(seed, code, "salt")
        self.rate = 20 + 200 * _unit(seed, code, "rate")  # lots traded per minute
        self.interest = int(50000 + 400000 * _unit(seed, code, "interest"))

    def raw(self, t):
        value = 1.0
        for period, depth, phase in self.waves:
            value += depth * math.sin(2 * math.pi * t / period + phase)
        return self.level * value

    def price(self, t):
        """The last price at time t (whole seconds count), on the tick grid."""
        second = int(t)
        # A cheap hash of the second: the fraction of a fast sine's scaled value.
        spread = math.sin(second * 12.9898 + self.salt) * 43758.5453
        noise = (spread - math.floor(spread) - 0.5) * 4 * self.product.tick
        return self.on_grid(self.raw(second) + noise)

    def on_grid(self, value):
        tick = self.product.tick
        return round(round(value / tick) * tick, 6)

    def settlement_before(self, day_start):
        """The previous day's settlement: the price an hour before the trading day opens."""
        return self.on_grid(self.raw(day_start - 3600))

    def volume(self, t, day_start):
        """The day's cumulative volume, growing through the day."""
        return int(max(0, t - day_start) / 60 * self.rate)


def trading_day_start(product, t):
    """When the trading day that t falls in began: 21:00 of the evening before for a product
    with a night session (the evening of t itself once 21:00 has passed), else the midnight."""
    base = midnight(t)
    if not product.has_night():
        return base
    evening = base + 21 * 3600
    return evening if t >= evening else evening - 86400


# A bar of the history files: code (10 bytes), time, open, close, high, low, volume, open
# interest, bid price, bid volume, ask price, ask volume; little-endian, packed.
BAR = struct.Struct("<10s11d")


def minute_bar(model, start, day_start):
    prices = [model.price(start + s) for s in (0, 15, 30, 45, 59)]
    close = prices[-1]
    tick = model.product.tick
    volume = model.volume(start + 60, day_start) - model.volume(start, day_start)
    return BAR.pack(model.code.encode()[:9], float(start), prices[0], close, max(prices), min(prices),
                    float(volume), float(model.interest), close - tick, 8.0, close, 6.0)


def session_minutes(product, day, night_day):
    """The minute starts of the sessions of trading day `day` (a date), oldest first; the night
    part lies on the evening of `night_day`, the trading day before."""
    starts = []
    for index, (a, b) in enumerate(product.ranges()):
        night = product.has_night() and index == 0
        on = night_day if night else day
        base = int(time.mktime((on.year, on.month, on.day, 0, 0, 0, 0, 0, -1)))
        begin, end = seconds_of(a), seconds_of(b)
        if end <= begin:
            end += 86400
        starts.extend(base + s for s in range(begin, end, 60))
    return starts
