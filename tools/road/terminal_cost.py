#!/usr/bin/env python3
"""The terminal's own cost on the sample market: the run road of the road test (a copy of a
build's program tree, Xvfb with a window manager, the demo login), then the CPU of each of
Zephdesk's threads read from /proc over a period, for three feeds:

    none     the sample publisher stopped: no quote arrives
    sample   the sample publisher: two ticks a second of every contract in session
    market   the whole market's rate: 2,000 quotes a second (1,000 contracts x 2), spread over the
             contracts the terminal takes, evenly over each second

Beside the terminal a bare libmosquitto client (mosquitto_sub on "#", output dropped) takes the
same feed, as the floor of any MQTT client.

    terminal_cost.py --build BUILD_DIR [--seconds 60] [--feeds none,sample,market]

Prints, per feed, the terminal's share of one core, the bare client's, the thread table (name,
share, wake-ups a second) and the terminal's resident memory before and after the period. A
measurement, not a test: it asserts nothing.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road_driver import Road, setting  # noqa: E402
import sample_market as sm  # noqa: E402
import publish_quotes as pq  # noqa: E402
import terminal_steps  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def threads_of(pid):
    """{tid: (name, cpu ticks, voluntary switches)} of a process's threads."""
    found = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as source:
                stat = source.read()
            with open("/proc/%d/task/%s/status" % (pid, tid)) as source:
                waits = next(int(line.split()[1]) for line in source if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        found[int(tid)] = (name, int(fields[11]) + int(fields[12]), waits)
    return found


def measure(pids, seconds):
    """Per process, per thread name: (share of one core in %, wake-ups a second) over `seconds`."""
    before = {pid: threads_of(pid) for pid in pids}
    started = time.monotonic()
    time.sleep(seconds)
    after = {pid: threads_of(pid) for pid in pids}
    wall = time.monotonic() - started
    result = {}
    for pid in pids:
        table = {}
        for tid, (name, ticks, waits) in after[pid].items():
            old = before[pid].get(tid, (name, 0, 0))
            cpu, wakes = table.get(name, (0.0, 0.0))
            table[name] = (cpu + 100.0 * (ticks - old[1]) / TICKS / wall, wakes + (waits - old[2]) / wall)
        result[pid] = table
    return result


class MarketFeed(threading.Thread):
    """Publishes `rate` quotes a second over the given contracts, in 20 slices a second."""

    def __init__(self, port, contracts, rate):
        super().__init__(daemon=True)
        self.publisher = pq.Publisher("127.0.0.1", port)
        self.contracts = contracts
        self.per_slice = rate // 20
        self.running = True

    def run(self):
        n = 0
        next_slice = time.monotonic()
        while self.running:
            now = time.time()
            for _ in range(self.per_slice):
                contract = self.contracts[n % len(self.contracts)]
                self.publisher.publish(contract.code, contract.text(now).encode("gbk"))
                n += 1
            self.publisher.keep_alive()
            next_slice += 0.05
            time.sleep(max(0.0, next_slice - time.monotonic()))
        self.publisher.close()


def process_of(road, word):
    """The pid of the run's process whose command line holds `word`."""
    for entry in road.processes_of_root():
        pid, _, line = entry.partition(": ")
        if word in line:
            return int(pid)
    return None


def resident_mb(pid):
    """The process's resident memory in MB (VmRSS)."""
    with open("/proc/%d/status" % pid) as source:
        kb = next(int(line.split()[1]) for line in source if line.startswith("VmRSS:"))
    return kb / 1024.0


def report(feed, shares, terminal, bare):
    table = shares[terminal]
    total = sum(cpu for cpu, _ in table.values())
    bare_total = sum(cpu for cpu, _ in shares[bare].values())
    print("feed %s: Zephdesk %.2f %% of a core, bare client %.2f %%" % (feed, total, bare_total))
    for name, (cpu, wakes) in sorted(table.items(), key=lambda item: -item[1][0]):
        if cpu > 0.005 or wakes > 0.5:
            print("    %-18s %6.2f %%  %7.1f wakes/s" % (name, cpu, wakes))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--feeds", default="none,sample,market")
    parser.add_argument("--perf", action="store_true", help="also record each feed with perf into BUILD_DIR/cost-FEED.data")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    road = Road(build, os.path.join(build, "cost-screenshots"))
    try:
        road.lay_out()
        road.account = setting(os.path.join(road.out, "config", "demo.ini"), "Account")
        road.start_display()
        road.start_road()
        terminal_steps.log_in(road)
        terminal = road.wait("Zephdesk runs", lambda: process_of(road, "out/Zephdesk_Sp"), 30)
        with open(os.path.join(road.root, "market", "quotes.json"), encoding="utf-8") as source:
            listing = json.load(source)
        mqtt_port = int(process_args(road, "publish_quotes.py", "--port"))
        by_code = {p.code: p for p in sm.products()}
        contracts = [sm.QuoteSource(listing["seed"], by_code[row["product"]], row["code"]) for row in listing["contracts"]]
        publisher = process_of(road, "publish_quotes.py")
        os.kill(publisher, signal.SIGSTOP)
        bare = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(mqtt_port), "-t", "#"],
                                stdout=subprocess.DEVNULL)
        time.sleep(5)  # the paused feed's last quotes are painted
        for feed in args.feeds.split(","):
            source = None
            if feed == "sample":
                os.kill(publisher, signal.SIGCONT)
            elif feed == "market":
                os.kill(publisher, signal.SIGSTOP)
                source = MarketFeed(mqtt_port, [c for c in contracts if sm.in_session(c.product, time.time())] or contracts,
                                    2000)
                source.start()
            else:
                os.kill(publisher, signal.SIGSTOP)
            time.sleep(3)
            recorder = None
            if args.perf:
                recorder = subprocess.Popen(["perf", "record", "-q", "--call-graph", "dwarf,16384", "-F", "1999", "-p", str(terminal), "-o",
                                             os.path.join(build, "cost-%s.data" % feed), "--", "sleep", str(args.seconds)],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            resident = resident_mb(terminal)
            report(feed, measure([terminal, bare.pid], args.seconds), terminal, bare.pid)
            print("    resident memory %.1f MB -> %.1f MB" % (resident, resident_mb(terminal)))
            sys.stdout.flush()
            if recorder is not None:
                recorder.wait()
            if source is not None:
                source.running = False
                source.join()
        bare.terminate()
        bare.wait()
        os.kill(publisher, signal.SIGCONT)
    finally:
        road.stop()
        shutil.rmtree(road.root, ignore_errors=True)
    return 0


def process_args(road, word, flag):
    pid = process_of(road, word)
    with open("/proc/%d/cmdline" % pid, "rb") as source:
        parts = source.read().decode("utf-8").split("\0")
    return parts[parts.index(flag) + 1]


if __name__ == "__main__":
    sys.exit(main())
