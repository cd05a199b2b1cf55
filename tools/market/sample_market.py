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

# Sessions relative to the trading day, in Beijing time: (start day, start hhmm, end day, end
# hhmm); day -1 is the trading day before (an evening session of the next day's trade), +1
# the calendar day after. The American exchanges' are written in their summer hours.
HK = [(-1, "1715", 0, "0300"), (0, "0915", 0, "1200"), (0, "1300", 0, "1630")]
A50 = [(-1, "1700", 0, "0515"), (0, "0900", 0, "1635")]
NIKKEI = [(-1, "1455", 0, "0515"), (0, "0730", 0, "1425")]
IRON = [(-1, "1915", 0, "0545"), (0, "0725", 0, "1900")]
GLOBEX = [(0, "0600", 1, "0500")]

MONTHLY = list(range(1, 13))
QUARTERLY = [3, 6, 9, 12]

EXCHANGES = [
    # code, name (the market key the terminal's quote pages name), source number, currency, product table:
    # (product, name, base price, tick, multiplier, margin, sessions, listed months, price unit, lot fee)
    ("HKFE", "香港交易所", 1, "HKD", [
        ("HSI", "恒生指数", 20000, 1, 50, 0.10, HK, MONTHLY, "指数点", 30),
        ("HHI", "恒生中国企业指数", 7000, 1, 50, 0.10, HK, MONTHLY, "指数点", 30),
        ("MHI", "小型恒生指数", 20000, 1, 10, 0.10, HK, MONTHLY, "指数点", 10),
        ("MCH", "小型恒生中国企业指数", 7000, 1, 10, 0.10, HK, MONTHLY, "指数点", 10),
    ]),
    ("SGX", "新加坡SGX", 2, "USD", [
        ("CN", "富时中国A50指数", 13500, 2.5, 1, 0.08, A50, MONTHLY, "指数点", 1.5),
        ("NK", "日经225指数", 38000, 5, 500, 0.08, NIKKEI, QUARTERLY, "指数点", 300),
        ("FEF", "铁矿石", 105, 0.01, 100, 0.10, IRON, MONTHLY, "美元/吨", 1.5),
    ]),
    ("CME", "CME", 3, "USD", [
        ("ES", "标普500指数", 5800, 0.25, 50, 0.06, GLOBEX, QUARTERLY, "指数点", 2.5),
        ("NQ", "纳斯达克100指数", 20500, 0.25, 20, 0.06, GLOBEX, QUARTERLY, "指数点", 2.5),
        ("EC", "欧元", 1.08, 0.00005, 125000, 0.04, GLOBEX, QUARTERLY, "美元/欧元", 2.5),
    ]),
    ("NYMEX", "纽约NYMEX", 4, "USD", [
        ("CL", "原油", 72, 0.01, 1000, 0.10, GLOBEX, MONTHLY, "美元/桶", 2.5),
        ("NG", "天然气", 3.2, 0.001, 10000, 0.12, GLOBEX, MONTHLY, "美元/百万英热", 2.5),
        ("PL", "铂金", 980, 0.1, 50, 0.08, GLOBEX, [1, 4, 7, 10], "美元/盎司", 2.5),
    ]),
]

# The months' letters of foreign contract codes, January first.
MONTH_LETTERS = "FGHJKMNQUVXZ"

# Chinese public holidays the sample calendar closes on (month, day, length in days).
HOLIDAYS = [(1, 1, 1), (5, 1, 1), (10, 1, 2), (12, 25, 1)]


class Product:
    def __init__(self, exchange, currency, row):
        (self.code, self.name, self.base, self.tick, self.multiplier, self.margin, self.sessions, self.months,
         self.unit, self.fee) = row
        self.exchange = exchange
        self.currency = currency

    def summer_shift(self, day):
        """Minutes the sessions of `day` start later than written: an hour for the American
        exchanges outside their summer time (second Sunday of March to first Sunday of November)."""
        if self.exchange not in ("CME", "NYMEX"):
            return 0
        def sunday(month, n):
            first = datetime.date(day.year, month, 1)
            return first + datetime.timedelta(days=(6 - first.weekday()) % 7 + 7 * (n - 1))
        return 0 if sunday(3, 2) <= day <= sunday(11, 1) else 60

    def ranges(self, day):
        """The sessions of `day` as (start, end) hhmmss texts, in the rules' order."""
        shift = self.summer_shift(day)
        out = []
        for _, start, _, end in self.sessions:
            out.append(tuple(_shifted(t, shift) + "00" for t in (start, end)))
        return out

    def remarks(self, day):
        return "|".join("%s-%s" % r for r in self.ranges(day))


def _shifted(hhmm, minutes):
    total = (int(hhmm[:2]) * 60 + int(hhmm[2:]) + minutes) % 1440
    return "%02d%02d" % (total // 60, total % 60)


def products():
    return [Product(code, currency, row) for code, _, _, currency, rows in EXCHANGES for row in rows]


def contracts_of(product, today):
    """The three listed contracts nearest to `today` (from the next month on): product, month
    letter and the year's last digit (HSIZ6)."""
    found = []
    year, month = today.year, today.month + 1
    while len(found) < 3:
        if month > 12:
            year, month = year + 1, 1
        if month in product.months:
            found.append("%s%s%d" % (product.code, MONTH_LETTERS[month - 1], year % 10))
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


def decimal_text(value):
    """A number as plain decimals (0.00005, not 5e-05): the terminal counts a price's decimals
    from the digits after the point of the tick size."""
    return ("%.8f" % value).rstrip("0").rstrip(".")


def trading_time_rule(product):
    """The product's sessions as the rule file of the terminal gives them: weekday groups (first,
    last weekday, Monday 0 .. Sunday 6) of sessions (start day, start hhmm, end day, end hhmm)
    relative to the trading day, in summer hours. A Monday's evening session lies on the Friday
    before; the other days' on the calendar day before."""
    def moved(back):
        out = []
        for start_day, start, end_day, end in product.sessions:
            shift = back if start_day < 0 else 0
            out.append((start_day + shift, int(start), end_day + shift, int(end)))
        return out
    return [(0, 0, moved(-2)), (1, 6, moved(0))]


def in_session(product, t):
    """Whether t lies in a session of one of the product's trading days by its rule, as the
    terminal lays out its bars."""
    return bool(trading_days_holding(product, t))


def clock_offset(path):
    """Seconds the market's clock runs ahead of the local clock: the number in the run's
    clock-offset file, 0 without one."""
    if not path:
        return 0.0
    try:
        with open(path, encoding="utf-8") as source:
            return float(source.read().strip() or 0)
    except (OSError, ValueError):
        return 0.0


def market_now(offset_path):
    return time.time() + clock_offset(offset_path)


def midnight(t):
    lt = time.localtime(t)
    return int(time.mktime((lt.tm_year, lt.tm_mon, lt.tm_mday, 0, 0, 0, 0, 0, -1)))


def day_start(day):
    return int(time.mktime((day.year, day.month, day.day, 0, 0, 0, 0, 0, -1)))


def session_intervals(product, day):
    """The sessions of trading day `day` by the product's rule as (start, end) seconds since 1970,
    oldest first: the weekday's group, an hour later outside the American summer time."""
    weekday = day.weekday()
    sessions = next((s for first, last, s in trading_time_rule(product) if first <= weekday <= last), [])
    base = day_start(day) + product.summer_shift(day) * 60
    def at(days, hhmm):
        return base + days * 86400 + hhmm // 100 * 3600 + hhmm % 100 * 60
    return [(at(start_day, start), at(end_day, end)) for start_day, start, end_day, end in sessions]


def trading_days_holding(product, t):
    """The trading days one of whose sessions holds t: sessions lie from three days before
    their trading day (a Monday's evening) to the day after."""
    day = datetime.date.fromtimestamp(t)
    days = (day + datetime.timedelta(days=offset) for offset in range(-1, 4))
    return [d for d in days if any(begin <= t < end for begin, end in session_intervals(product, d))]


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
    """When the trading day that t falls in (or the last one before t) opened, by the rule of
    every day trading."""
    day = datetime.date.fromtimestamp(t)
    opened = [session_intervals(product, day + datetime.timedelta(days=offset))[0][0] for offset in range(-1, 4)]
    return max((o for o in opened if o <= t), default=midnight(t))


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


def tick_records(model, intervals, day_start, every):
    """A trading day's ticks every `every` seconds of its sessions, as the tick day files hold
    them: the last price in the close, the day's open, high and low so far, the day's volume."""
    out = []
    tick = model.product.tick
    opened = high = low = None
    for begin, end in intervals:
        for t in range(begin, end, every):
            last = model.price(t)
            opened = last if opened is None else opened
            high, low = max(high or last, last), min(low or last, last)
            out.append(BAR.pack(model.code.encode()[:9], float(t), opened, last, high, low,
                                float(model.volume(t, day_start)), float(model.interest),
                                model.on_grid(last - tick), 8.0, model.on_grid(last + tick), 6.0))
    return b"".join(out)


def session_minutes(product, day):
    """The minute starts of the sessions of trading day `day`, oldest first."""
    starts = []
    for begin, end in session_intervals(product, day):
        starts.extend(range(begin, end, 60))
    return sorted(starts)


class QuoteSource:
    """One contract's ticks as the quote server sends them: 21 "|"-separated fields, with the
    day's open, high and low kept from the trading day's start."""

    def __init__(self, seed, product, code):
        self.product = product
        self.code = code
        self.model = PriceModel(seed, product, code)
        self.day_start = None

    def start_day(self, now):
        """The day's open, high and low as the ticks since the trading day's start had them."""
        self.day_start = trading_day_start(self.product, now)
        self.settlement = self.model.settlement_before(self.day_start)
        samples = [self.model.price(t) for t in range(int(self.day_start), int(now) + 1, 300)]
        samples = samples or [self.model.price(now)]
        self.open, self.high, self.low = samples[0], max(samples), min(samples)

    def text(self, now, code=None):
        """The tick at `now`, under `code` (a main-contract alias) when given."""
        if self.day_start is None or trading_day_start(self.product, now) != self.day_start:
            self.start_day(now)
        model = self.model
        last = model.price(now)
        self.high, self.low = max(self.high, last), min(self.low, last)
        tick = self.product.tick
        volume = model.volume(now, self.day_start)
        fields = [code or self.code, self.product.exchange, "%.3f" % now, "%g" % last, str(volume),
                  str(model.interest), "%g" % model.on_grid(last - tick), str(5 + (int(now) + int(model.salt)) % 17),
                  "%g" % model.on_grid(last + tick), str(3 + (int(now) + int(model.salt)) % 13), "%g" % self.settlement,
                  "%g" % self.open, "%g" % self.settlement, "0", "%g" % model.on_grid(self.settlement * 0.93),
                  "%g" % model.on_grid(self.settlement * 1.07), str(model.interest),
                  "%.0f" % (volume * last * self.product.multiplier), "%g" % self.open, "%g" % self.high,
                  "%g" % self.low]
        return "|".join(fields)
