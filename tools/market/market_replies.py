"""The data server's replies kept up to the published quotes, as the stand-in serves them from the
market's folder: each contract's history reply gains a minute bar made from the ticks published
in each minute once it ends, and the latest-tick and today's-ticks replies hold the last ticks
published. Files are replaced whole, so a request never reads one half written.
"""

import collections
import json
import os
import urllib.parse

# The today's-ticks reply holds the ticks of this many last seconds (the terminal asks for 30).
TODAY_SECONDS = 30


def _load(path):
    with open(path, encoding="gbk") as source:
        return json.load(source)


def _store(path, obj):
    part = path + ".part"
    with open(part, "wb") as target:
        target.write(json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("gbk"))
    os.replace(part, path)


class MinuteBar:
    """The bar of one minute, from the ticks published in it (the tick fields of the quote text)."""

    def __init__(self, minute, fields):
        self.minute = minute
        last = float(fields[3])
        self.open = self.high = self.low = self.close = last
        self.first_volume = self.volume = int(fields[4])
        self.fields = fields

    def add(self, fields):
        last = float(fields[3])
        self.high, self.low, self.close = max(self.high, last), min(self.low, last), last
        self.volume = int(fields[4])
        self.fields = fields

    def text(self, volume_before):
        """As the history reply's bar: time, open, close, high, low, volume, open interest, bid,
        bid volume, ask."""
        f = self.fields
        values = [self.minute, self.open, self.close, self.high, self.low, self.volume - volume_before,
                  float(f[5]), float(f[6]), float(f[7]), float(f[8])]
        return "|".join("%.10g" % v for v in values)


class ContractReplies:
    """One contract's history replies (the contract's and its main alias's) and its today's ticks."""

    def __init__(self, www, code, names):
        self.code = code
        self.paths = [os.path.join(www, "history", "%s.json" % name) for name in names]
        self.replies = [_load(path) for path in self.paths]
        bars = self.replies[0]["data_list"]
        self.last_minute = float(bars[-1]["data"].split("|")[0]) if bars else 0.0
        self.bar = None
        self.volume_before = None
        self.today_path = os.path.join(www, "today", "%s.json" % code)
        self.today = collections.OrderedDict()

    def tick(self, now, fields):
        """A published tick; true when it ended a minute (the history replies were written)."""
        minute = float(int(now) // 60 * 60)
        ended = False
        if self.bar is not None and minute > self.bar.minute:
            ended = self.end_minute()
        if self.bar is None:
            if minute <= self.last_minute:
                return ended  # a minute the reply holds already
            self.bar = MinuteBar(minute, fields)
            if self.volume_before is None:
                self.volume_before = self.bar.first_volume
        else:
            self.bar.add(fields)
        # As a bar of the today's-ticks reply: time, open, last, high, low, volume, open interest,
        # bid, bid volume, ask, ask volume; one a second.
        self.today[int(now)] = "|".join([fields[2], fields[18], fields[3], fields[19], fields[20]] + fields[4:10])
        while len(self.today) > TODAY_SECONDS:
            self.today.popitem(last=False)
        return ended

    def end_minute(self):
        bar, self.bar = self.bar, None
        item = {"data": bar.text(self.volume_before)}
        self.volume_before = bar.volume
        self.last_minute = bar.minute
        for path, reply in zip(self.paths, self.replies):
            reply["data_list"].append(item)
            _store(path, reply)
        return True

    def store_today(self):
        _store(self.today_path, {"ret": 0, "data_list": [{"data": text} for text in self.today.values()]})


class DataReplies:
    """The replies of every published contract and the latest-tick reply of all codes."""

    def __init__(self, www, rows):
        """`rows`: the contract list's rows, each with the names of its history replies."""
        self.www = www
        self.contracts = {row["code"]: ContractReplies(www, row["code"], row["replies"]) for row in rows}
        self.aliases = {row["code"]: row["replies"] for row in rows}
        self.latest_path = os.path.join(www, "market", "get_lastest_tick_data")
        latest = _load(self.latest_path)["data_list"]
        self.latest = collections.OrderedDict((item["first_data"].split("|")[0], item) for item in latest)

    def publish(self, now, source):
        """The tick of a contract's quote source published at `now`."""
        text = source.text(now)
        self.contracts[source.code].tick(now, text.split("|"))
        for name in self.aliases[source.code]:
            named = text if name == source.code else source.text(now, name)
            self.latest[name] = {"first_data": named, "secode_data": named}
        return text

    def store(self, codes):
        """Writes the latest-tick reply and the today's ticks of the contracts that ticked."""
        _store(self.latest_path, {"ret": 0, "data_list": list(self.latest.values())})
        for code in codes:
            self.contracts[code].store_today()


class AccountReply:
    """The business server's account reply (Settlement/UserAmount.ashx) with the fees of the
    simulation account's fills that the terminal sent (Trade/RecOrder.ashx, which the stand-in
    keeps across runs): the terminal takes the simulation account's cash and fees from the reply
    when it starts or syncs again, so the fees already paid stay taken from the cash."""

    # A fill text: user, environment, code, direction, price, lots, time, report, status, trade
    # number, day, memo, order time, entrust time, product, fee (the last field: a memo may hold "|").
    FILL = b"/Trade/RecOrder.ashx?data="
    SIMULATION = "1"  # the environment of the simulation account

    def __init__(self, www, kept):
        self.path = os.path.join(www, "Settlement", "UserAmount.ashx")
        self.kept = kept
        self.seen = None

    def fees(self, account):
        """The fees of the account's simulated fills, each fill once (a resent one is the same)."""
        fills = {}
        with open(self.kept, "rb") as source:
            for line in source:
                if not line.startswith(self.FILL):
                    continue
                # Split before decoding: a memo's bytes are not all one character set, and the
                # fields the fees need are ASCII.
                text = urllib.parse.unquote_to_bytes(line[len(self.FILL):].strip().split(b"&")[0])
                fields = [field.decode("ascii", "replace") for field in text.split(b"|")]
                if len(fields) < 16 or fields[0] != account or fields[1] != self.SIMULATION:
                    continue
                try:
                    fills[(fields[2], fields[9])] = float(fields[-1])
                except ValueError:
                    continue  # a fill cut short by a stop while it was written
        return round(sum(fills.values()), 2)

    def refresh(self):
        """Rewrites the reply when the kept uploads changed."""
        try:
            size = os.path.getsize(self.kept)
        except OSError:
            return
        if size == self.seen:
            return
        self.seen = size
        reply = _load(self.path)
        fees = self.fees(reply["ALLData"].get("ZEP编号", ""))
        if reply["ALLData"].get("手续费") != fees:
            reply["ALLData"]["手续费"] = fees
            _store(self.path, reply)
