"""The roll-back's step of the road: 系统设置's 回滚版本 starts the shipped Revertor, which ends the
terminal, restores a backup packed from this tree, writes its version into update/Update.json
and starts the terminal again. The market outlives the first terminal: the restarted one logs in
by itself on it; closed, it ends the run command. The run command's road then starts anew on the
restored tree, so the steps after this one go on with a logged-in terminal, on a market started
afresh that still knows the positions of the first run."""

import json
import os
import signal
import zipfile

import terminal_steps
from road_driver import MAIN_TITLE, StepFailed, main_window

# The toolbar's 系统设置 (command 3042, six buttons right of 行情回放) and, in the settings
# dialog, the tree's row 回滚版本 (the thirteenth, the bank-futures branch open). The toolbar runs
# on past the right edge of a 1600-pixel screen: the main window is made as wide as on a wider
# screen and moved left, so the button shows, and put back after.
TOOLBAR_SETTINGS = (1454 + 6 * 35, 78)
SCREEN = (1600, 900)
WIDENED = 1800
ROLLBACK_ROW = (60, 209)
# The backup, one third number below the shipped version, holds the programs and the settings
# of the tree and a file the tree does not have.
BACKUP = "2.1.5"
PACKED = ("Zephdesk", "Revertor", "Panekit.so", "Quoteport.so", "libScriptweld.so", "config")
MARK = "config/rolled-back.txt"


def installed_version(road):
    try:
        with open(os.path.join(road.out, "update", "Update.json"), encoding="utf-8") as source:
            return json.load(source).get("ver", "")
    except (OSError, ValueError):
        return ""


def pack_backup(road):
    folder = os.path.join(road.out, "system", "backup")
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(os.path.join(folder, BACKUP + ".zip"), "w", zipfile.ZIP_STORED) as archive:
        for name in PACKED:
            path = os.path.join(road.out, name)
            if os.path.isdir(path):
                for base, _, files in os.walk(path):
                    for file in files:
                        full = os.path.join(base, file)
                        archive.write(full, os.path.relpath(full, road.out))
            else:
                archive.write(path, name)  # with its mode, so the programs stay executable
        archive.writestr(MARK, BACKUP)


def terminals(road):
    """Pids of the terminal programs of the road's tree."""
    program = os.path.join(road.out, "Zephdesk")
    found = []
    for name in os.listdir("/proc"):
        try:
            if name.isdigit() and os.readlink("/proc/%s/exe" % name) == program:
                found.append(int(name))
        except OSError:
            pass
    return found


def roll_back(road):
    """Yes to 即将回滚到版本 restores the backup below the installed version and restarts the terminal."""
    current = installed_version(road)
    if not current.startswith("2.1.") or current == BACKUP:
        raise StepFailed("the tree's update/Update.json names version %r" % current)
    pack_backup(road)
    first = terminals(road)
    window = main_window(road)
    left, top = road.origin(window)
    road.x("windowsize", "--sync", window, WIDENED, SCREEN[1] - top)
    road.x("windowmove", "--sync", window, SCREEN[0] - WIDENED, top)
    road.click(window, *TOOLBAR_SETTINGS)
    settings = road.window("关于")  # the dialog is titled by its page
    road.x("windowsize", window, SCREEN[0] - left, SCREEN[1] - top)
    road.x("windowmove", window, left, top)
    road.shot("settings")
    road.click(settings, *ROLLBACK_ROW)
    box = road.window("回滚版本", program="Revertor")
    road.shot("revertor-asks")
    road.key(box, "Return")
    road.wait("Update.json names the backup's version", lambda: installed_version(road) == BACKUP, 60)
    restarted = road.wait("the terminal starts again", lambda: [p for p in terminals(road) if p not in first], 60)
    # Its login dialog is titled with the version it read from update/Update.json.
    road.wait("the restarted terminal's window names " + BACKUP,
              lambda: [name for _, name in road.titled() if name.endswith(BACKUP)], 60)
    road.shot("terminal-restarted")
    # The market is still up and the automatic login's password file with it: the login goes
    # through by itself and the main window (titled with the name alone) opens, with the
    # positions the terminal had.
    main = lambda: [w for w, name in road.titled() if name == MAIN_TITLE]  # noqa: E731
    road.wait("the restarted terminal logs in", main, 120)
    terminal_steps.positions_shown(road)
    if road.run.poll() is not None:
        raise StepFailed("the run command ended with the first terminal (%s)" % road.run.returncode)
    run, road.run = road.run, None
    if not os.path.exists(os.path.join(road.out, MARK)):
        raise StepFailed("the backup's files are not in the program folder")
    if not os.access(os.path.join(road.out, "Zephdesk"), os.X_OK):
        raise StepFailed("the restored terminal is not executable")
    for pid in restarted:
        os.kill(pid, signal.SIGTERM)
    road.wait("the restarted terminal ends", lambda: not terminals(road), 30)
    road.wait("the run command ends with its last terminal", lambda: run.poll() is not None, 60)
    # What it started (the message centre) may outlive it a moment, holding the run's lock.
    road.wait("the last run's programs end", road.run_lock_free, 30)
    lines = road.log_text()
    if "Sanitizer" in lines or "runtime error" in lines:
        raise StepFailed("the sanitizer reported before the roll-back:\n" + lines[-4000:])
    road.start_road()
    terminal_steps.log_in(road)
    terminal_steps.positions_shown(road)


STEPS = [
    ("roll-back", roll_back),
]
