#!/bin/sh
# Starts the sample market on 127.0.0.1 and the terminal on it, logged in with the demo account:
# a real mosquitto broker with the quote publisher, the stand-in business and data server with
# the generated reference data and history, and the simulated exchange, which the publisher
# keeps on the published prices; the stand-in keeps what the terminal uploads (its fills) in
# MARKET_DIR/uploads.txt across runs, as the business server does. When the last terminal of
# the run ends (one started again by the roll-back or by hand included), everything this started
# is stopped.
#
#   run-market.sh BUILD_DIR            the terminal of BUILD_DIR/out on the display (started
#                                      again when it ends while MARKET_DIR/run/restart-terminal
#                                      exists, which it removes)
#   run-market.sh BUILD_DIR --headless SECONDS
#                                      the same road without a display: the terminal runs that
#                                      long under Xvfb (offscreen without it), saves screenshots
#                                      of its main window into BUILD_DIR/screenshots and closes
#   run-market.sh BUILD_DIR --services FILE
#                                      the market and the terminal's settings, no terminal:
#                                      writes the market's clock, ports and the automatic
#                                      login's password file as shell assignments to FILE and runs until stopped (SIGTERM); seconds written
#                                      to MARKET_DIR/run/clock-offset move the quotes' clock ahead
#
# MARKET_CLOCK, a Beijing time "YYYY-MM-DD HH:MM", sets the market's clock for a test: the market
# and the programs it starts run on from that time (its clock-offset file holds how far ahead of
# the local clock; a number written there moves them all).
#
# The demo account is the setting [DemoAccount] of BUILD_DIR/out/config/demo.ini; the sample
# data come from the seed MARKET_SEED (default 20240410), the demo account's cash from MARKET_CASH
# (default 10000000).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mode=${2:-display}
arg=${3:-}
out="$build/out"
market="$build/market"
run="$market/run"
demo="$out/config/demo.ini"
seed=${MARKET_SEED:-20240410}

setting() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$demo" | head -n 1 | tr -d '\r'; }
[ -r "$demo" ] || { echo "run-market: no demo account settings in $demo" >&2; exit 1; }
account=$(setting Account)
[ -n "$account" ] && [ -n "$(setting Password)" ] || { echo "run-market: $demo names no Account and Password" >&2; exit 1; }

mkdir -p "$run"
chmod 700 "$market"

# One run of the market and the terminal per build tree: this run rewrites the terminal's
# settings, which a terminal started earlier reads while it runs. The lock is held by every
# process started below, so it holds as long as any of them lives.
exec 9>"$market/run.lock"
flock -n 9 || {
    echo "run-market: the terminal of $out that an earlier run started is still running; close it first" >&2
    exit 1
}

rm -f "$run/restart-terminal"
python3 "$here/run_support.py" offset >"$run/clock-offset"
# A clock set for a test is the clock of every program of the run, the terminal's children included.
clock_file=""
if [ -n "${MARKET_CLOCK:-}" ]; then
    clock_file="$run/clock-offset"
    export ZEPHDESK_CLOCK_OFFSET_FILE="$clock_file"
fi

# The sample clock: the exchanges' own time while one of their sessions holds the next minutes, else a zone
# whose clock lies in the nearest session (the command says so); MARKET_SESSION names a product
# whose session the clock holds for the next hour.
clock=$(python3 "$here/run_support.py" clock "$run/clock-offset" ${MARKET_SESSION:-})
TZ=${clock%% *}
export TZ
note=${clock#* }
[ "$note" = "$clock" ] || echo "run-market: $note"

# The pids of the processes running the named programs of the tree, by the path they were
# started by (a program file the roll-back has since replaced included).
programs_running() {
    for name in "$@"; do
        file=$(realpath "$out/$name" 2>/dev/null) || file="$out/$name"
        ps -eo pid=,args= | while read -r pid started _; do
            case "$started" in
                /*/"$name") ;;
                */"$name" | "$name") started="/proc/$pid/cwd/$started" ;; # relative to where it started
                *) continue ;;
            esac
            if [ "$(realpath -m "$started" 2>/dev/null)" = "$file" ]; then echo "$pid"; fi
        done
    done
    return 0
}

pids=""
password_file="$run/autologin-password"
stop_all() {
    trap - EXIT INT TERM
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
    # The message centre the terminal started stays in the tray; it goes with the market.
    for pid in $(programs_running Notehub_Sp); do
        kill "$pid" 2>/dev/null || true
        tries=50
        while [ -e "/proc/$pid" ] && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    done
    rm -f "$out/DebugSettings.json" "$out/Hq_Config.ini" "$password_file" # all were for this run
}
trap stop_all EXIT
trap 'exit 130' INT TERM

set -- $(python3 "$here/run_support.py" ports 3)
mqtt_port=$1 standin_port=$2 exchange_port=$3

python3 "$here/make_market.py" --out "$market" --seed "$seed" --account "$account" \
    --password-file "$demo" --standin-port "$standin_port" --mqtt-port "$mqtt_port" \
    --exchange-port "$exchange_port" --cash "${MARKET_CASH:-10000000}" --offset-file "$run/clock-offset"

cat >"$run/mosquitto.conf" <<EOF
listener $mqtt_port 127.0.0.1
allow_anonymous true
persistence false
log_dest file $run/mosquitto.log
EOF
mosquitto -c "$run/mosquitto.conf" >/dev/null 2>&1 &
pids="$pids $!"
"$build/bin/standin_server" --root "$market/www" --script "$market/standin-script.json" \
    --keep "$market/uploads.txt" --port "$standin_port" --exit-with-parent >"$run/standin.log" 2>&1 &
pids="$pids $!"
"$build/bin/simexchange_server" --setup "$market/simexchange.json" --port "$exchange_port" \
    >"$run/simexchange.log" 2>&1 &
pids="$pids $!"
python3 "$here/run_support.py" wait "$mqtt_port" "$standin_port" "$exchange_port" ||
    { echo "run-market: the market did not come up (logs in $run)" >&2; exit 1; }
python3 "$here/publish_quotes.py" --contracts "$market/quotes.json" --port "$mqtt_port" --exit-with-parent \
    --offset-file "$run/clock-offset" --exchange-port "$exchange_port" --www "$market/www" --kept "$market/uploads.txt" \
    >"$run/publisher.log" 2>&1 &
pids="$pids $!"

# The terminal's settings for this market: the servers' ports, the trading-time rules, the
# automatic login of the demo account with the update check off, the broker connection to the
# simulated exchange; downloads of an earlier run
# (other ports, another day) are dropped so that they are fetched again.
python3 "$here/run_support.py" settings --out "$out" --market "$market" --account "$account" \
    --demo "$demo" --business-port "$standin_port" --mqtt-port "$mqtt_port" --exchange-port "$exchange_port"
# The demo account holds the example strategies of the evaluation desk.
python3 "$here/demo_strategies.py" "$out" "$account"
# Its password reaches the terminal by a file only this user can read, never the environment.
rm -f "$password_file"
(umask 077 && setting Password >"$password_file")
export ZEPHDESK_AUTOLOGIN_PWD_FILE="$password_file"

if [ "$mode" = "--services" ]; then
    cat >"$arg.part" <<EOF
TZ='$TZ'
MQTT_PORT=$mqtt_port
STANDIN_PORT=$standin_port
EXCHANGE_PORT=$exchange_port
MARKET_DIR='$market'
ZEPHDESK_AUTOLOGIN_PWD_FILE='$password_file'
ZEPHDESK_CLOCK_OFFSET_FILE='$clock_file'
EOF
    mv "$arg.part" "$arg"
    while :; do sleep 1; done
fi

if [ "$mode" = "--headless" ]; then
    shots="$build/screenshots"
    rm -rf "$shots"
    mkdir -p "$shots"
    export ZEPHDESK_SCREENSHOT_DIR="$shots" ZEPHDESK_RUN_SECONDS="$arg"
    # A virtual X display of a desktop's size where there is one, else Qt's offscreen windows
    # (also when the caller asks for them with QT_QPA_PLATFORM=offscreen).
    if [ "${QT_QPA_PLATFORM:-}" != offscreen ] && command -v xvfb-run >/dev/null 2>&1; then
        # No session bus to launch on a display of its own (the bus library would fork for it).
        DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:} QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" \
            "$out/Zephdesk_Sp" >"$run/zephdesk.log" 2>"$run/zephdesk.err" || true
    else
        QT_QPA_PLATFORM=offscreen "$out/Zephdesk_Sp" >"$run/zephdesk.log" 2>"$run/zephdesk.err" || true
    fi
    if ls "$shots"/*.png >/dev/null 2>&1; then
        echo "Screenshots of the main window:"
        ls -1 "$shots"/*.png
    else
        echo "run-market: the terminal saved no screenshot (its output: $run/zephdesk.log, $run/zephdesk.err)" >&2
        exit 1
    fi
else
    # The file restart-terminal in the run folder, left before the terminal ends, starts it once
    # more on the same market (the road test's restart).
    while :; do
        "$out/Zephdesk_Sp" || true
        [ -e "$run/restart-terminal" ] || break
        rm -f "$run/restart-terminal"
    done
    # A terminal started again meanwhile (by the roll-back, which ends this one, or by hand)
    # finds the market up and logs in as the first did: the market stops with the last terminal.
    # The roll-back restores the files before it starts the terminal again: the market waits a
    # while for a terminal to come.
    idle=0
    while [ $idle -lt 20 ]; do
        if [ -n "$(programs_running Zephdesk_Sp Revertor_Sp)" ]; then idle=0; else idle=$((idle + 1)); fi
        sleep 1
    done
fi
