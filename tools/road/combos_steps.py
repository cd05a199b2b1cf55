"""The desk's combination analysis and strategy publishing on the road: the desk opened again
back-tests the two example strategies twice over (four rows), 组合优化 ranks the six pairs, a
row's detail shows its statistics, curve and strategies, and 发布出租出售信息 publishes the
demo account's MaCross to the sample market's business server, which takes the package."""

import base64
import io
import re
import zipfile

import desk_steps
from road_driver import StepFailed

DESK = desk_steps.DESK
LOG = desk_steps.LOG
COMBINATION_BUTTON = (859, 22)
PUBLISH_BUTTON = (1141, 22)
# The combination dialog's client pixels: the group size, 开始优化, and the first data row of the
# combination list (its tab control's top is the client height less 200).
GROUP_SIZE = (284, 22)
START = (506, 22)
FIRST_ROW = (335, 63)
# The detail's curve, drawn in yellow: a rectangle of its plot (client pixels).
CURVE = (270, 50, 430, 510)
CURVE_COLOUR = (255, 255, 0)
# The publishing form: the name, the agreement and 发布到官网.
FORM_TITLE = "编辑策略商品信息"
FORM_NAME = (240, 22)
FORM_AGREE = (20, 490)
FORM_PUBLISH = (270, 489)
PUBLISHED = "MaCross"


def four_strategies(road):
    """The desk again, each example strategy added twice and the four back-tested on K-lines."""
    desk_steps.open_desk(road)
    for count, name in enumerate(desk_steps.EXAMPLES * 2, 1):
        road.click(road.desk, desk_steps.ADD_BUTTON_X,
                   desk_steps.client_height(road, road.desk) - desk_steps.LOWER_HEIGHT + 11)
        settings = road.window(desk_steps.SETTINGS_TITLE, 15, program=DESK)
        desk_steps.pick_strategy(road, settings, name)
        desk_steps.pick_contract(road, settings)
        road.click(settings, *desk_steps.SETTINGS_CONFIRM)
        road.wait("the settings dialog closes",
                  lambda: not road.windows(desk_steps.SETTINGS_TITLE, program=DESK), 10)
        road.wait("the strategy joins the list",
                  lambda: road.log_text(LOG).count("Evaluation_CreatModal") >= count, 15)
    road.click(road.desk, *desk_steps.START_DATE_DAY)
    for _ in range(7):
        road.key(road.desk, "Down")
    road.click(road.desk, *desk_steps.KLINE_RUN)
    line = road.wait("the run ends", lambda: road.log_lines("CAssaydeskDlg::ComputeResults", LOG), 120)[0]
    trades = [int(n) for n in re.findall(r"成交=(\d+)", line)]
    if len(trades) != 4 or not all(trades):
        raise StepFailed("the run did not trade all four strategies: %s" % trades)


def combination(road):
    """组合优化 with k = 2: six groups ranked; a double click on the first row shows its detail."""
    road.click(road.desk, *COMBINATION_BUTTON)
    dialog = road.window("组合优化", 15, program=DESK)
    road.wait("the dialog opens", lambda: road.log_lines("CPolicyGroupDlg::OnInitDialog", LOG), 15)
    road.click(dialog, *GROUP_SIZE)
    road.key(dialog, "ctrl+a")
    road.type_text(dialog, "2")
    road.click(dialog, *START)
    road.shot("combination-started")
    ended = road.wait("the run ends", lambda: road.log_lines("CPolicyGroupDlg::FinishRun", LOG), 30)
    if "组合数=6 显示=6" not in ended[0]:
        raise StepFailed("not six groups shown: " + ended[0])
    road.shot("combination-list")
    top = desk_steps.client_height(road, dialog) - 200
    road.activate(dialog)
    road.x("mousemove", "--window", dialog, FIRST_ROW[0], top + FIRST_ROW[1], "click", "--repeat", "2",
           "--delay", "80", "1")
    shown = road.wait("a row's detail", lambda: road.log_lines("CPolicyGroupDlg::ShowRowDetail", LOG), 10)
    if not re.search(r"组合\d 成员=2 成交=\d+", shown[0]):
        raise StepFailed("the detail is not a pair's: " + shown[0])
    road.shot("combination-detail")
    road.rest_on_curve(dialog, CURVE, CURVE_COLOUR, DESK)
    road.shot("combination-curve-tip")
    road.key(dialog, "alt+F4")
    road.wait("the dialog closes", lambda: not road.windows("组合优化", program=DESK), 15)


def publishing(road):
    """发布出租出售信息: the form names MaCross, the agreement is ticked and 发布到官网 uploads the
    package; the server received it and the desk says it is published."""
    road.click(road.desk, *PUBLISH_BUTTON)
    form = road.window(FORM_TITLE, 15, program=DESK)
    road.click(form, *FORM_NAME)
    road.type_text(form, PUBLISHED)
    road.click(form, *FORM_AGREE)
    road.shot("publish-form")
    road.click(form, *FORM_PUBLISH)
    box = road.window("温馨提示", 30, program=DESK)  # captioned as every box of the desk
    road.shot("publish-answer")
    logged = road.log_lines("CDlgPolicyPubEditor::OnBnClickedPublish", LOG)
    if not logged or "成功" not in logged[-1]:
        raise StepFailed("not published: %s" % logged)
    uploads = [r for r in road.business_requests()["requests"] if r.get("path") == "/CL/CLUpdateFile.ashx"]
    if not uploads:
        raise StepFailed("the business server got no package")
    body = base64.b64decode(uploads[-1]["body"])
    start = body.index(b"\r\n\r\n") + 4
    names = sorted(zipfile.ZipFile(io.BytesIO(body[start:body.rindex(b"\r\n--")])).namelist())
    if not any(n.endswith(".so") for n in names) or not any(n.endswith(".txt") for n in names) or \
            any(n.endswith(".zep") for n in names):
        raise StepFailed("the package holds %s" % names)
    road.package = names
    road.key(box, "Return")
    road.wait("the form closes", lambda: not road.windows(FORM_TITLE, program=DESK), 15)
    desk_steps.close_desk(road)


STEPS = [
    ("combos-four-strategies", four_strategies),
    ("combos-combination", combination),
    ("combos-publishing", publishing),
]
