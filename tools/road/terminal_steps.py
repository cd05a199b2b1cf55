"""The terminal's steps of the road: log in, quotes, the order boxes, fills in the lists, the
breakout box, the real account, playback. Each acts as a person would and checks what the
programs keep."""

import json
import os
import shutil
import time
import urllib.parse

import sample_market as sm
from road_driver import BOX_TITLE, MAIN_TITLE, PRODUCT, PROMPT_TITLES, StepFailed, ink, main_window, setting, stacking, steady

# Places in the windows, in their own pixels (the layouts are fixed; the main window fills the
# 1600 x 900 screen). The main window: the quotes list's prices, the list panel's pages, the
# positions' first row, the 行情回放 button, the chart's right part, clear of the playback panel.
QUOTES_RECT = (400, 120, 200, 220)
LIST_TABS = {"持仓明细": (1016, 835), "成交记录": (1089, 835)}
POSITION_ROW = (920, 683, 600, 20)
# The first position's contract cell (its code stays while the prices move), right of the row
# number, which differs when the position sorts to another row.
POSITION_CODE = (962, 683, 76, 20)
TOOLBAR_PLAYBACK = (1454, 78)
CHART_RECT = (990, 110, 550, 520)
# An empty chart there shows its frame (550 pixels); bars make thousands.
CHART_BARS_INK = 2000
# The page tabs' place for the playback page.
PLAYBACK_TAB = (270, 875, 100, 18)
# The contract picker: its list's first row (the main alias, then the listed months) and 确定.
PICKER_FIRST_ROW = (295, 72)
PICKER_ROW_HEIGHT = 16
PICKER_CONFIRM = (347, 397)
# The broker login dialog's password and 退出当前账号.
LOGIN_PASSWORD = (217, 79)
LOGIN_LOGOUT = (244, 201)
# A place on the first chart (the main contract's K-line, top right) clear of the order boxes.
CHART_POINT = (1300, 200)
# The order boxes' 378 x 234 client area.
BOX_PICKER = (162, 53)
BOX_CLOSE = (358, 14)
BOX_CONDITION = (118, 117)
BOX_BUY = (99, 183)
BOX_CHASE = (276, 84)
BREAKOUT_LONG = (121, 117)
BREAKOUT_SHORT = (301, 117)
BREAKOUT_SUBMIT = (189, 185)
# The breakout prices' distance from the market: wider than its moves while they are typed in.
BREAKOUT_TICKS = 5
# The orders' chase (追价, in ticks): a market buy is a limit at the ask and a breakout's a limit at
# the trigger's price, which a trending market leaves behind for minutes; the chase fills them at
# once and is wide beside the market's moves between two quotes, inside which a breakout fires.
CHASE_TICKS = 5
BREAKOUT_ATTEMPTS = 3
# Wall seconds between two moves of a waiting breakout's market (the publisher quotes twice a second).
NUDGE_EVERY = 1.0
# The terminal's log line of a breakout that fired.
BREAKOUT_FIRED = "突破顺势开仓条件触发"
# The account's starting money (the run command's MARKET_CASH, the README's 10,000,000).
START_MONEY = float(os.environ.get("MARKET_CASH", "10000000"))
# The fields of the account record the terminal sends the business server after its fills: the
# account panel's figures 购买力, 资产净值, closed profit, 基本保证金, 维持保证金, 现金结余, fees and
# floating profit, "|"-joined after the user id.
RECORD_FIELDS = ("buy_power", "net_asset", "closed", "base_margin", "keep_margin", "cash", "fees", "floating")
# The playback panel's buttons (client pixels).
PANEL_FASTEST = (289, 100)
PANEL_START = (36, 142)
PANEL_PAUSE = (73, 142)
PANEL_STEP_BACK = (110, 142)
# The engine's debug line when a replay's thread ends (played out or stopped).
PLAYBACK_ENDED = "Pm_HistoryPlayback 退出了"


def log_in(road):
    """The automatic login opens the main window and starts the message centre; where it is not
    built, the terminal says once that it is missing."""
    if not os.path.exists(os.path.join(road.out, "Notehub_Sp")):
        box = road.wait("the message centre's box", lambda: road.windows("Zephdesk_Sp"), 120)[0]
        road.shot("message-centre-missing")
        road.key(box, "Return")
    else:
        # Started once the login is done, so the window of that title is then the main window.
        road.wait("the terminal starts the message centre",
                  lambda: road.running("Notehub_Sp"), 120)
    road.wait("the main window opens", lambda: road.windows(MAIN_TITLE), 120)
    road.listed = listed_of(road, PRODUCT)
    road.code = road.listed[0]  # the main contract, of which the market keeps tick files


def quotes_move(road):
    window = main_window(road)
    road.activate(window)
    road.changes(window, QUOTES_RECT, 20)
    # The README's picture of the terminal with live quotes (docs/terminal.png is one of these).
    shutil.copyfile(road.shot("terminal"), os.path.join(road.shots, "terminal.png"))


def sim_fills(road):
    return road.database("select strCode, tradeDirection, price, vol from SimTradeList")


def listed_of(road, product):
    """The contracts the sample market lists of a product, its main contract first."""
    with open(os.path.join(road.root, "market", "quotes.json"), encoding="utf-8") as source:
        return [r["code"] for r in json.load(source)["contracts"] if r["product"] == product]


def row_chosen(road, picker, row):
    """Whether the picker's list shows its row `row` chosen (the highlight's blue)."""
    rgb = road.pixels(picker, PICKER_FIRST_ROW[0] - 80, PICKER_FIRST_ROW[1] + row * PICKER_ROW_HEIGHT - 4, 160, 8)
    blue = sum(1 for i in range(0, len(rgb) - 2, 3) if rgb[i + 2] > rgb[i] + 60)
    return blue * 2 > len(rgb) // 3


def open_manual_box(road, code, listed, name="contract-picked"):
    """F12 opens a manual box; its "..." picker finds the contract typed into its search and
    takes the contract's row; the box chases by CHASE_TICKS."""
    before = set(road.windows(BOX_TITLE))
    road.key(main_window(road), "F12")
    box = road.wait("F12 opens a box", lambda: [w for w in road.windows(BOX_TITLE) if w not in before], 15)[0]
    road.shot("manual-box-empty")
    road.click(box, *BOX_PICKER)
    picker = road.window("交易合约选择", 15)
    road.type_text(picker, code)
    row = 1 + listed.index(code)  # below the main alias
    road.wait("the picker chooses %s's row" % code, lambda: row_chosen(road, picker, row), 10)
    road.click(picker, PICKER_FIRST_ROW[0], PICKER_FIRST_ROW[1] + row * PICKER_ROW_HEIGHT)
    road.shot(name)
    road.click(picker, *PICKER_CONFIRM)
    road.wait("the picker closes", lambda: not road.windows("交易合约选择"), 10)
    set_chase(road, box)
    return box


def set_chase(road, box):
    road.click(box, *BOX_CHASE)
    road.x("key", "ctrl+a")
    road.type_text(box, str(CHASE_TICKS))


def manual_box(road):
    road.box = open_manual_box(road, road.code, road.listed)


def buried(road, boxes):
    """The boxes not shown above the main window."""
    order = stacking(road)
    main = int(main_window(road))
    shown = set(road.windows(BOX_TITLE))
    return [b for b in boxes if b not in shown or int(b) not in order or order.index(int(b)) < order.index(main)]


def box_stays_above(road):
    """A click on a chart leaves the F12 box above the main window; the next F12 opens a second
    box above it too, and another click buries neither (the second box is closed again)."""
    window = main_window(road)
    road.click(window, *CHART_POINT)
    road.shot("box-after-chart-click")
    if buried(road, [road.box]):
        raise StepFailed("the box went below the main window after a click on the chart")
    road.key(window, "F12")
    extra = road.wait("the second F12 opens a box", lambda: [w for w in road.windows(BOX_TITLE) if w != road.box], 15)[0]
    road.click(window, *CHART_POINT)
    road.shot("two-boxes-after-chart-click")
    hidden = buried(road, [road.box, extra])
    if hidden:
        raise StepFailed("%d of the two boxes went below the main window" % len(hidden))
    road.click(extra, *BOX_CLOSE)
    road.wait("the second box closes", lambda: extra not in road.windows(BOX_TITLE), 10)


def fills_or_prompt(road, what, before, seconds, nudge=None):
    """The fills after the first `before`, or None when a message box answered the order
    instead; `nudge` is called while neither has come."""
    def came():
        found = sim_fills(road)[before:]
        if found:
            return found
        if road.prompts():
            return ["prompt"]
        if nudge:
            nudge()
        return None
    found = road.wait(what, came, seconds)
    return None if found == ["prompt"] else found


def market_buy(road):
    before = len(sim_fills(road))
    road.click(road.box, *BOX_BUY)
    fills = fills_or_prompt(road, "the buy fills", before, 30)
    if fills is None:
        road.shot("buy-refused")
        raise StepFailed("the buy was answered by a message box instead of a fill")
    code, direction, price, lots = fills[0]
    if code != road.code or lots != 1:
        raise StepFailed("the fill is %s" % (fills[0],))
    road.bought = price


def positions_fills_account(road):
    """The list panel's pages of positions and fills and the account panel show the buy."""
    window = main_window(road)
    for tab in ("持仓明细", "成交记录"):
        road.click(window, *LIST_TABS[tab])
        road.shot(tab)
        if tab == "持仓明细":
            road.wait("the position's row shows its contract", lambda: contract_cell(road, window), 15)


def contract_cell(road, window):
    """The first position's contract cell, when it shows anything (more than one colour)."""
    cell = road.pixels(window, *POSITION_CODE)
    return cell if len({cell[i:i + 3] for i in range(0, len(cell) - 2, 3)}) > 1 else None


def positions_shown(road):
    """A terminal started again shows the positions of the run before, and its cash is the start
    less the fees of every simulated fill so far (the simulation account takes its money from the
    business server again at the start)."""
    sent = len(account_records(road))
    window = main_window(road)
    road.click(window, *LIST_TABS["持仓明细"])
    # A row shows a contract: the position kept at the buy may since have been closed, and
    # later ones sort above it.
    road.wait("the positions of the run before show", lambda: contract_cell(road, window), 60)
    road.shot("positions-of-the-run-before")
    fees = simulated_fees(road)

    def counted():
        records = account_records(road)[sent:]
        return records and abs(records[-1]["cash"] - (START_MONEY - fees)) < 0.005
    road.wait("the restarted terminal's cash is the start less the fees so far (%.2f)" % fees, counted, 60)


def simulated_fees(road):
    """The fees of the simulation account's fills (environment 1), each worked out from its lots
    and its product's fee in the sample market's table."""
    products = {p.code: p for p in sm.products()}
    fees = 0.0
    for code, price, lots in road.database("select strCode, price, vol from SimTradeList where tradeId = 1"):
        product = products[code[:-2]]  # a listed contract: the product, a month letter, a year digit
        fees += fill_fee(product, price, lots)
    return fees


def fill_fee(product, price, lots):
    """A fill's fee: the sample market's lot fee, or a rate of the amount when below 1."""
    return lots * product.fee if product.fee >= 1 else lots * price * product.multiplier * product.fee


def breakout_order(road):
    """The box's condition list turns it into the breakout box; a long price a few ticks above
    and a short price a few below the market (which the box wants between them): one of them
    fires on the next moves and fills."""
    before = len(sim_fills(road))
    road.click(road.box, *BOX_CONDITION)
    road.x("key", "Home", "Down", "Down", "Return")
    old = road.box
    box = road.wait("the breakout box replaces the manual box",
                    lambda: [w for w in road.windows(BOX_TITLE) if w != old], 15)[0]
    road.box = box
    model = sm.PriceModel(road.seed, road.product, road.code)
    tick = road.product.tick
    submitted = 0
    nudged = [0.0]
    fired_before = len(road.log_lines(BREAKOUT_FIRED, "formula.txt"))

    def nudge():
        # A market that stays between the two prices is moved on a few seconds at a time (a
        # breakout fires only within the chase beyond its price), at most once per publisher's
        # pass of two quotes; once it fired, the clock stays.
        now = time.monotonic()
        if (now - submitted > 20 and now - nudged[0] >= NUDGE_EVERY
                and len(road.log_lines(BREAKOUT_FIRED, "formula.txt")) == fired_before):
            road.move_clock(5)
            nudged[0] = now
    for _ in range(BREAKOUT_ATTEMPTS):
        # The box refuses prices that no longer hold the market between them (it moves while
        # they are typed in): the refusal is answered and the prices typed in again.
        last = model.price(time.time() + road.clock_offset())
        for place, price in ((BREAKOUT_LONG, last + BREAKOUT_TICKS * tick), (BREAKOUT_SHORT, last - BREAKOUT_TICKS * tick)):
            road.click(box, *place)
            road.x("key", "ctrl+a")
            road.type_text(box, sm.decimal_text(model.on_grid(price)))
        road.shot("breakout-filled-in")
        road.click(box, *BREAKOUT_SUBMIT)
        submitted = time.monotonic()
        fills = fills_or_prompt(road, "the breakout order fires and fills", before, 120, nudge)
        if fills:
            break
        road.shot("breakout-refused")
        road.answer_prompts()
        road.wait("the refusal closes", lambda: not road.prompts(), 10)
    else:
        raise StepFailed("the box refused the breakout prices %d times" % BREAKOUT_ATTEMPTS)
    if fills[0][0] != road.code:
        raise StepFailed("the fill is %s" % (fills[0],))


def money_of_fills(road, fills):
    """The fees and the closed profit worked out from the fills alone: the sample market's lot
    fee, and the netting account's offsets (a buy takes the short lots first, a sell the long
    ones) at the average price of the lots they close."""
    product = road.product
    fees = closed = 0.0
    held, average = 0, 0.0  # held: lots, positive long
    for direction, price, lots in fills:
        fees += fill_fee(product, price, lots)
        side = 1 if direction in (3, 2) else -1
        offset = min(lots, abs(held)) if held * side < 0 else 0
        closed += offset * (price - average) * -side * product.multiplier
        held += side * offset
        opened = lots - offset
        if opened:
            average = (abs(held) * average + opened * price) / (abs(held) + opened)
            held += side * opened
        elif held == 0:
            average = 0.0
    return fees, closed


def account_records(road):
    """The account records the terminal sent the business server, oldest first, as dicts of
    RECORD_FIELDS."""
    records = []
    for request in road.business_requests()["requests"]:
        if not request.get("path", "").endswith("userwin.ashx"):
            continue
        key = urllib.parse.parse_qs(request.get("query", "")).get("appKey", [""])[0]
        fields = key.split("|")[1:]
        try:
            if len(fields) == len(RECORD_FIELDS):
                records.append(dict(zip(RECORD_FIELDS, (float(f) for f in fields))))
        except ValueError:
            continue
    return records


def account_money(road):
    """After the buy and the breakout's fill the account's 现金结余 and 资产净值 are the money of the
    fills: cash = the start less the fills' fees, the closed profit the fills' offsets, and net =
    cash + closed + floating. The figures are the account panel's, as the terminal reports them to
    the business server after each fill."""
    fills = road.database("select tradeDirection, price, vol from SimTradeList order by Id")
    fees, closed = money_of_fills(road, fills)

    def counted():
        found = [r for r in account_records(road) if abs(r["fees"] - fees) < 0.005]
        return found[-1] if found else None
    record = road.wait("the account's figures count the fees of %d fills (%.2f)" % (len(fills), fees), counted, 90)
    road.shot("account-after-fills")
    expected = {"cash": START_MONEY - fees, "closed": closed,
                "net_asset": START_MONEY - fees + closed + record["floating"]}
    wrong = ["%s %.2f, from the fills %.2f" % (name, record[name], value)
             for name, value in expected.items() if abs(record[name] - value) > 0.005]
    if wrong:
        raise StepFailed("the account disagrees with the fills %s: %s" % (fills, "; ".join(wrong)))


def real_login(road):
    """实盘登录 (F2) with the demo broker account logs in at the simulated exchange."""
    road.key(main_window(road), "F2")
    dialog = road.window("实盘登录", 15)
    road.shot("broker-login")
    demo = os.path.join(road.out, "config", "demo.ini")
    road.click(dialog, *LOGIN_PASSWORD)
    road.type_text(dialog, setting(demo, "BrokerPassword") or setting(demo, "Password"))
    road.key(dialog, "Return")
    road.wait("the broker login succeeds", lambda: road.log_lines("zepdebug: 登录成功"), 40)
    road.wait("the login dialog closes", lambda: not road.windows("实盘登录"), 10)


def real_buy(road):
    """A market buy of a new manual box in the real environment fills at the simulated exchange,
    which the publisher keeps on the market's prices: the real positions, empty after the login,
    gain its row."""
    window = main_window(road)
    road.click(window, *LIST_TABS["持仓明细"])
    empty = road.pixels(window, *POSITION_ROW)
    box = open_manual_box(road, road.code, road.listed)
    road.click(box, *BOX_BUY)
    road.wait("the real buy fills at the exchange", lambda: road.pixels(window, *POSITION_ROW) != empty, 40)


def real_logout(road):
    """A playback needs the real account logged out: 退出当前账号 in the login dialog."""
    road.key(main_window(road), "F2")
    dialog = road.window("实盘登录", 15)
    road.click(dialog, *LOGIN_LOGOUT)
    road.wait("the logout is confirmed", lambda: road.windows(PROMPT_TITLES[0]), 15)
    road.shot("logged-out")
    road.answer_prompts()
    road.wait("the login dialog closes", lambda: not road.windows("实盘登录"), 10)


def playback(road):
    """行情回放 on the toolbar opens the panel on its first range (the last five days of the
    first main contract); 极速 and 启动 play it on the page 历史回放, whose chart gains bars."""
    window = main_window(road)
    road.click(window, *TOOLBAR_PLAYBACK)
    panel = road.window("行情回放", 15)
    road.shot("playback-panel")
    road.click(panel, *PANEL_FASTEST)
    no_tab = road.pixels(window, *PLAYBACK_TAB)
    road.click(panel, *PANEL_START)
    road.wait("the page 历史回放 opens", lambda: road.pixels(window, *PLAYBACK_TAB) != no_tab, 60)
    road.wait("the replay's chart shows bars", lambda: ink(road.pixels(window, *CHART_RECT)) > CHART_BARS_INK, 120)
    road.shot("playback-running")
    road.click(panel, *PANEL_PAUSE)
    steady(road, window, CHART_RECT)
    road.panel = panel
    road.shot("playback-paused")


def step_back(road):
    """回放 while paused takes the last bar off the chart."""
    window = main_window(road)
    before = road.pixels(window, *CHART_RECT)
    road.click(road.panel, *PANEL_STEP_BACK)
    road.wait("a bar goes", lambda: road.pixels(window, *CHART_RECT) != before, 20)
    steady(road, window, CHART_RECT)
    if road.windows(PROMPT_TITLES[0]):
        raise StepFailed("the step back was refused")


def playback_to_end(road):
    """启动 plays the paused replay on at 极速 to its end; 回放 then takes the last bar off too."""
    window = main_window(road)
    ended = len(road.log_lines(PLAYBACK_ENDED))
    road.click(road.panel, *PANEL_START)
    road.wait("the replay plays to its end", lambda: len(road.log_lines(PLAYBACK_ENDED)) > ended, 120)
    steady(road, window, CHART_RECT)
    road.shot("playback-ended")
    before = road.pixels(window, *CHART_RECT)
    road.click(road.panel, *PANEL_STEP_BACK)
    def stepped():
        if road.prompts():
            raise StepFailed("the step back at the end was refused")
        return road.pixels(window, *CHART_RECT) != before
    road.wait("the last bar goes", stepped, 20)
    steady(road, window, CHART_RECT)
    if road.prompts():
        raise StepFailed("the step back at the end was refused")


STEPS = [
    ("login", log_in),
    ("quotes-move", quotes_move),
    ("manual-box", manual_box),
    ("box-stays-above", box_stays_above),
    ("market-buy", market_buy),
    ("positions-fills-account", positions_fills_account),
    ("breakout-order", breakout_order),
    ("account-money", account_money),
    ("real-login", real_login),
    ("real-buy", real_buy),
    ("real-logout", real_logout),
    ("playback", playback),
    ("step-back", step_back),
    ("playback-to-end", playback_to_end),
]
