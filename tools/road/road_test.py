#!/usr/bin/env python3
"""The trader's road on a real X server: the run command's road (tools/market/run-market.sh)
on a private copy of a build's program tree, under Xvfb with a window manager, driven with
xdotool as a person drives it.

    road_test.py --build BUILD_DIR [--shots DIR] [--night]

With --night the clock lies after midnight in EC's evening session, and the road is the short
one of the charts at that hour.

Each step saves a screenshot of the screen; a failed step is named, and the screenshots of the
run are kept and listed (in BUILD_DIR/road-screenshots/ unless --shots names a folder). The
windows' state is read from what the programs keep: window titles, the terminal's trade
database, its debug output and the market's files. Deadlines grow for sanitizer trees.
Each program's steps are in a module of their own beside this one.
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road_driver import MAIN_TITLE, PRODUCT, Road, StepFailed, setting, main_window  # noqa: E402
import sample_market as sm  # noqa: E402
import terminal_steps  # noqa: E402
import combos_steps  # noqa: E402
import copytrade_steps  # noqa: E402
import desk_steps  # noqa: E402
import records_steps  # noqa: E402
import editor_steps  # noqa: E402
import generator_steps  # noqa: E402
import notehub_steps  # noqa: E402
import revertor_steps  # noqa: E402
import tunesmith_steps  # noqa: E402
import windows_steps  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--night", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    shots = "road-night-screenshots" if args.night else "road-screenshots"
    road = Road(build, os.path.abspath(args.shots or os.path.join(build, shots)))
    steps = NIGHT_STEPS if args.night else STEPS
    if args.night:
        road.session = windows_steps.NIGHT_SESSION
    started = time.monotonic()
    step = "set-up"
    try:
        road.lay_out()
        road.account = setting(os.path.join(road.out, "config", "demo.ini"), "Account")
        road.seed = int(os.environ.get("MARKET_SEED", "20240410"))
        road.product = next(p for p in sm.products() if p.code == PRODUCT)
        road.start_display()
        road.start_road()
        for step, action in steps:
            action(road)
            road.shot(step)
    except Exception as failure:  # a failed check, or a window gone while it was being read
        road.shot(step + "-failed")
        print("road test: step \"%s\" failed: %s" % (step, failure))
        print(road.report())
        print("the run's output:\n" + without_repeats(road.log_text().splitlines()[-400:])[-6000:])
        if os.path.isdir(road.shots):
            print("screenshots:\n" + "\n".join(sorted((os.path.join(road.shots, n) for n in os.listdir(road.shots)), key=shot_order)))
        road.stop()
        return 1
    finally:
        road.stop()
        left = road.processes_of_root()
        shutil.rmtree(road.root, ignore_errors=True)
        if left:
            print("road test: left running: " + "; ".join(left))
    print("road test: %d steps in %.0f s; screenshots in %s" % (len(steps), time.monotonic() - started, road.shots))
    return 0


def shot_order(path):
    """Screenshots in the order they were taken ("9-..." before "10-...")."""
    number = os.path.basename(path).split("-", 1)[0]
    return (int(number) if number.isdigit() else 0, path)


def without_repeats(lines):
    """The lines with a line seen twice already left out (a program's periodic debug line would
    fill the tail)."""
    seen = {}
    kept = []
    for line in lines:
        seen[line] = seen.get(line, 0) + 1
        if seen[line] <= 2:
            kept.append(line)
    return "\n".join(kept)


def close(road):
    """Closing the main window ends the terminal and everything the command started. A prompt
    that opens as the close is given (after a start the terminal may ask whether to load the last
    run's strategies) takes the keys: it is answered and the close given again."""
    road.answer_prompts()
    road.key(main_window(road), "alt+F4")
    given = time.monotonic()
    def ended():
        road.answer_prompts()
        return road.run.poll() is not None
    deadline = given + 60 * road.slow
    while not ended():
        now = time.monotonic()
        if now > deadline:
            raise StepFailed("the run command still runs after the close")
        if now - given > 15 * road.slow and road.windows(MAIN_TITLE) and not road.prompts():
            print("road test: the main window is still open after the close; closed again")
            road.key(main_window(road), "alt+F4")
            given = now
        time.sleep(0.5)
    left = road.processes_of_root()
    if left:
        raise StepFailed("left running: " + "; ".join(left))
    lines = road.log_text().splitlines()
    first = next((i for i, line in enumerate(lines) if "Sanitizer" in line or "runtime error" in line), None)
    if first is not None:
        raise StepFailed("the sanitizer reported:\n" + "\n".join(lines[first:first + 60]))


STEPS = terminal_steps.STEPS + [
    *notehub_steps.STEPS,
    *windows_steps.STEPS,
    *copytrade_steps.STEPS,
    *editor_steps.STEPS,
    *desk_steps.STEPS,
    *records_steps.STEPS,
    *combos_steps.STEPS,
    *generator_steps.STEPS,
    *tunesmith_steps.STEPS,
    *revertor_steps.STEPS,
    ("close", close),
]

# After midnight: the charts of a contract whose evening session runs on.
NIGHT_STEPS = [
    ("login", terminal_steps.log_in),
    *windows_steps.NIGHT_STEPS,
    ("close", close),
]

if __name__ == "__main__":
    sys.exit(main())
