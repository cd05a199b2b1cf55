#include "terminal/trading/auto_trade_dlg.h"

#include <QDateTime>

#include "charts/dialogs/indicator_pick_dlgs.h"
#include "foundation/formula_catalogue.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "strategy/models.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/auto_trade_config.h"
#include "terminal/trading/trading_prompt.h"
#include "trading/orders/trade_env.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Dlg = CAutoTradeDlg;

constexpr int kRowHeight = 30;
constexpr int Y(int row) {
    return 10 + kRowHeight * row;
}
constexpr ControlSpec Label(const char16_t* text, int row, int x, int width) {
    return {ui::IDC_STATIC, ControlKind::Static, text, {}, QRect(x, Y(row) + 3, width, 20)};
}
constexpr ControlSpec EditAt(int id, int row, int x, int width, unsigned style = 0) {
    return {id, ControlKind::Edit, u"", {}, QRect(x, Y(row), width, 24), style};
}
constexpr ControlSpec SpinAt(int id, int row, int x,
                             unsigned style = ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT) {
    return {id, ControlKind::Spin, u"", {}, QRect(x, Y(row), 18, 24), style};
}
constexpr ControlSpec ButtonAt(int id, const char16_t* text, int row, int x, int width) {
    return {id, ControlKind::Button, text, {}, QRect(x, Y(row), width, 24)};
}
constexpr ControlSpec CheckAt(int id, const char16_t* text, int row, int x, int width) {
    return {id, ControlKind::Check, text, {}, QRect(x, Y(row) + 2, width, 20)};
}
constexpr ControlSpec PickerAt(int id, int row, int x, bool time) {
    return {id, ControlKind::DateTime, u"", {}, QRect(x, Y(row), 120, 24), time ? ui::DTS_TIMEFORMAT : 0u};
}
constexpr ControlSpec ComboAt(int id, int row, int x, int width, bool visible = true) {
    return {id, ControlKind::Combo, u"", {}, QRect(x, Y(row), width, 24), 0, visible};
}

// A window row: check box, start picker, "至", end picker.
#define WINDOW_ROW(check, text, first, second, row, time)                                                    \
    CheckAt(check, text, row, 12, 100), PickerAt(first, row, 120, time), Label(u"至", row, 248, 20),         \
        PickerAt(second, row, 272, time)

const ControlSpec kControls[] = {
    Label(u"交易合约", 0, 12, 100),
    EditAt(Dlg::kIdContract, 0, 120, 120, ui::ES_READONLY),
    ButtonAt(Dlg::kIdPickContract, u"...", 0, 244, 30),
    Label(u"策略名称", 1, 12, 100),
    EditAt(Dlg::kIdStrategy, 1, 120, 232, ui::ES_READONLY),
    ButtonAt(Dlg::kIdPickStrategy, u"...", 1, 356, 30),
    Label(u"K 线周期", 2, 12, 100),
    EditAt(Dlg::kIdCycle, 2, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdCycleSpin, 2, 180, ui::UDS_AUTOBUDDY),
    ComboAt(Dlg::kIdCycleUnit, 2, 204, 80),
    ComboAt(Dlg::kIdTradeMode, 2, 300, 80, false),
    {Dlg::kIdFixedLots, ControlKind::Radio, u"固定手数", {}, QRect(12, Y(3) + 2, 100, 20), ui::WS_GROUP},
    {Dlg::kIdStrategyLots, ControlKind::Radio, u"策略自定义", {}, QRect(120, Y(3) + 2, 110, 20)},
    Label(u"开平仓手数", 4, 12, 100),
    EditAt(Dlg::kIdLots, 4, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdLotsSpin, 4, 180),
    Label(u"手", 4, 204, 30),
    Label(u"追价", 5, 12, 100),
    EditAt(Dlg::kIdChase, 5, 120, 60),
    SpinAt(Dlg::kIdChaseSpin, 5, 180),
    Label(u"跳", 5, 204, 30),
    WINDOW_ROW(Dlg::kIdUseDates, u"交易日期", Dlg::kIdDate1, Dlg::kIdDate2, 6, false),
    WINDOW_ROW(Dlg::kIdUseTradeTime, u"交易时段", Dlg::kIdTradeTime1, Dlg::kIdTradeTime2, 7, true),
    WINDOW_ROW(Dlg::kIdUseFilter1, u"过滤时段", Dlg::kIdFilter1, Dlg::kIdFilter2, 8, true),
    WINDOW_ROW(Dlg::kIdUseFilter2, u"过滤时段", Dlg::kIdFilter3, Dlg::kIdFilter4, 9, true),
    WINDOW_ROW(Dlg::kIdUseFilter3, u"过滤时段", Dlg::kIdFilter5, Dlg::kIdFilter6, 10, true),
    CheckAt(Dlg::kIdCloseEveryDay, u"清仓时间", 11, 12, 100),
    Label(u"每日", 11, 120, 40),
    Label(u"大于或等于", 11, 164, 80),
    PickerAt(Dlg::kIdSellTime, 11, 248, true),
    CheckAt(Dlg::kIdCloseEndDay, u"清仓时间", 12, 12, 100),
    Label(u"结束日", 12, 120, 40),
    Label(u"大于或等于", 12, 164, 80),
    PickerAt(Dlg::kIdEndCloseTime, 12, 248, true),
    Label(u"委托成功后", 13, 12, 100),
    EditAt(Dlg::kIdCancelSeconds, 13, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdCancelSpin, 13, 180),
    Label(u"秒不成交即撤单（行情回放下不可用）", 13, 204, 240),
    Label(u"撤单成功后", 14, 12, 100),
    ComboAt(Dlg::kIdRepeat, 14, 120, 80),
    Label(u"按最新对手价委托", 14, 204, 160),
    Label(u"重发次数限制", 15, 12, 100),
    EditAt(Dlg::kIdRepeatNum, 15, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdRepeatSpin, 15, 180),
    Label(u"次", 15, 204, 30),
    Label(u"最大总持仓", 16, 12, 100),
    EditAt(Dlg::kIdMaxPosition, 16, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdMaxPositionSpin, 16, 180),
    Label(u"手", 16, 204, 30),
    Label(u"同方向最大持仓手数", 17, 12, 130),
    EditAt(Dlg::kIdSameDirection, 17, 150, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdSameDirectionSpin, 17, 210),
    Label(u"手", 17, 234, 30),
    Label(u"开仓价偏离现价", 18, 12, 110),
    EditAt(Dlg::kIdDeviation, 18, 120, 60),
    SpinAt(Dlg::kIdDeviationSpin, 18, 180),
    Label(u"% 不开仓", 18, 204, 80),
    {Dlg::kIdHint, ControlKind::Static, u"", {}, QRect(12, Y(19) + 4, 440, 20)},
    ButtonAt(Dlg::kIdConfirm, u"启 动", 20, 110, 100),
    ButtonAt(Dlg::kIdCancel, u"取 消", 20, 250, 100),
};
#undef WINDOW_ROW

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"智能全自动—启动设置", QSize(460, Y(21) + 6), kControls};

constexpr std::int32_t kUnitSeconds[] = {1, 60, 3600, 86400};
const char16_t* const kUnitEntries[] = {u" 秒", u" 分钟", u" 小时", u" 日"};

// The catalogue's name of a contract, or `fallback` when it has none.
std::string CatalogueName(const std::string& code, const std::string& fallback) {
    InstrumentRecord instrument;
    if (CFuturesInstrumentInfo::GetInstrumentInfo(code, instrument) && !instrument.displayName.empty())
        return instrument.displayName;
    return fallback;
}

int UnitIndexOf(std::int32_t cycleType) {
    for (int i = 0; i < 4; ++i)
        if (kUnitSeconds[i] == cycleType) return i;
    return -1;
}

// The pickers of the windows with their flags: (check box, start, end, start field, end field).
struct WindowBox {
    int check;
    int first;
    int second;
    bool AutoTradeParam::*flag;
    std::int64_t AutoTradeParam::*from;
    std::int64_t AutoTradeParam::*to;
    const char16_t* message;
};
const WindowBox kWindows[] = {
    {Dlg::kIdUseDates, Dlg::kIdDate1, Dlg::kIdDate2, &AutoTradeParam::isSetData, &AutoTradeParam::tradeDate1,
     &AutoTradeParam::tradeDate2, u"交易日期输入有误！"},
    {Dlg::kIdUseTradeTime, Dlg::kIdTradeTime1, Dlg::kIdTradeTime2, &AutoTradeParam::isSetTradeTime,
     &AutoTradeParam::tradeTime1, &AutoTradeParam::tradeTime2, u"交易时段有误！"},
    {Dlg::kIdUseFilter1, Dlg::kIdFilter1, Dlg::kIdFilter2, &AutoTradeParam::isSetFilterTime1,
     &AutoTradeParam::filterTime1, &AutoTradeParam::filterTime2, u"过滤时段有误！"},
    {Dlg::kIdUseFilter2, Dlg::kIdFilter3, Dlg::kIdFilter4, &AutoTradeParam::isSetFilterTime2,
     &AutoTradeParam::filterTime3, &AutoTradeParam::filterTime4, u"过滤时段有误！"},
    {Dlg::kIdUseFilter3, Dlg::kIdFilter5, Dlg::kIdFilter6, &AutoTradeParam::isSetFilterTime3,
     &AutoTradeParam::filterTime5, &AutoTradeParam::filterTime6, u"过滤时段有误！"},
};

} // namespace

CAutoTradeDlg::CAutoTradeDlg(ui::Wnd* parent)
    : Dialog(kTemplate, parent), buttonFont_(ui::Font_FromLogFont([] {
          ui::LogFont font = ui::Font_LogFont(16, u"宋体"_s);
          font.weight = ui::kFontWeightBold;
          return font;
      }())),
      hintFont_(ui::Font_FromLogFont(ui::Font_LogFont(13, u"宋体"_s))) {
    MapCommand(kIdPickStrategy, ui::BN_CLICKED, [this] { OnPickStrategy(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnPickContract(); });
    MapCommand(kIdCycleUnit, ui::CBN_SELCHANGE, [this] { OnUnitChanged(); });
    MapNotify(kIdCycleSpin, ui::kUdnDeltaPos, [this](const ui::SpinDelta& step) {
        OnCycleSpin(step.delta);
        return 1; // the dialog steps the period itself
    });
    for (int id : {kIdUseDates, kIdUseTradeTime, kIdUseFilter1, kIdUseFilter2, kIdUseFilter3,
                   kIdCloseEveryDay, kIdCloseEndDay})
        MapCommand(id, ui::BN_CLICKED, [this] { OnWindowChecks(); });
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

void CAutoTradeDlg::SetModifyMode(std::size_t modelIndex, const trading::AutoTradeModel& record) {
    modify_ = true;
    modelIndex_ = modelIndex;
    record_ = record;
}

ui::CtlColors CAutoTradeDlg::OnCtlColor(ui::Wnd& control, ui::CtlColorKind /*kind*/) {
    if (control.GetDlgCtrlID() == kIdHint) return {ui::Rgb(0, 0, 255), ui::CLR_DEFAULT};
    return {};
}

bool CAutoTradeDlg::OnInitDialog() {
    GetDlgItem(kIdHint)->SetFont(hintFont_);
    SetDlgItemText(kIdHint, u"提示：《自动分批加减仓策略》请选择策略自定义，不要选固定手数。"_s);
    if (modify_) {
        for (int id : {kIdContract, kIdPickContract, kIdStrategy, kIdPickStrategy, kIdCycle, kIdCycleSpin,
                       kIdCycleUnit})
            EnableItem(id, false);
        SetDlgItemText(kIdConfirm, u"修改"_s);
    }
    EnableItem(kIdDate1, false);
    EnableItem(kIdDate2, false);
    GetDlgItem(kIdConfirm)->SetFont(buttonFont_);
    GetDlgItem(kIdCancel)->SetFont(buttonFont_);
    SetDlgItemText(kIdChase, {});
    const std::pair<int, std::pair<int, int>> ranges[] = {
        {kIdLotsSpin, {1, 10000}},    {kIdChaseSpin, {0, 10000}},       {kIdCancelSpin, {3, 10000}},
        {kIdRepeatSpin, {0, 10000}},  {kIdMaxPositionSpin, {1, 10000}}, {kIdSameDirectionSpin, {1, 10000}},
        {kIdDeviationSpin, {0, 100}}, {kIdCycleSpin, {1, 120}}};
    for (const auto& [id, range] : ranges)
        GetItem<ui::SpinButton>(id)->SetRange(range.first, range.second);
    auto* repeat = GetItem<ui::ComboBox>(kIdRepeat);
    repeat->AddString(u" 重发"_s);
    repeat->AddString(u" 不重发"_s);
    repeat->SetCurSel(0);
    auto* mode = GetItem<ui::ComboBox>(kIdTradeMode);
    mode->AddString(u" 全自动"_s);
    mode->SetCurSel(0);
    auto* unit = GetItem<ui::ComboBox>(kIdCycleUnit);
    for (const char16_t* entry : kUnitEntries)
        unit->AddString(QString::fromUtf16(entry));
    unit->SetCurSel(1);
    SetDlgItemInt(kIdCycle, 1);
    SetDlgItemInt(kIdLots, 1);
    SetDlgItemInt(kIdCancelSeconds, 3);
    LoadValues();
    return true;
}

void CAutoTradeDlg::ShowCycle(std::int32_t cycle, std::int32_t cycleType) {
    SetDlgItemInt(kIdCycle, cycle);
    const int unit = UnitIndexOf(cycleType);
    if (unit >= 0) GetItem<ui::ComboBox>(kIdCycleUnit)->SetCurSel(unit);
}

void CAutoTradeDlg::SetPicker(int id, std::int64_t stored, bool flag) {
    std::int64_t value = Fun_GetTodayStart();
    if (stored != 0 && flag) value += Fun_GetDaySeconds(stored);
    GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(value));
    EnableItem(id, flag);
}

void CAutoTradeDlg::LoadValues() {
    AutoTradeParam stored;
    UI_LoadAutoTradeParam(stored);
    if (modify_) {
        stored = record_;
        contractCode_ = record_.strCode;
        contractName_ = CatalogueName(contractCode_, record_.strCodeName);
        SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
        SetDlgItemText(kIdStrategy, ui::Text_FromGbk(record_.strPolicyModel));
        ShowCycle(record_.nCycle, record_.emCycleType);
        SetDlgItemInt(kIdChase, record_.addJump);
    }
    CheckRadioButton(kIdFixedLots, kIdStrategyLots, stored.emBuyType == 6 ? kIdStrategyLots : kIdFixedLots);
    if (stored.emBuyType == 5) SetDlgItemInt(kIdLots, stored.nBuyNum != 0 ? stored.nBuyNum : 1);
    for (const WindowBox& w : kWindows) {
        SetPicker(w.first, stored.*w.from, stored.*w.flag);
        SetPicker(w.second, stored.*w.to, stored.*w.flag);
        CheckDlgButton(w.check, stored.*w.flag ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    }
    SetPicker(kIdSellTime, stored.sellTime, stored.isCloseEveryDay);
    CheckDlgButton(kIdCloseEveryDay, stored.isCloseEveryDay ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    SetPicker(kIdEndCloseTime, stored.endCloseTime, stored.isCloseEndDay);
    CheckDlgButton(kIdCloseEndDay, stored.isCloseEndDay ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    if (!stored.isSetData) {
        EnableItem(kIdCloseEndDay, false);
        EnableItem(kIdEndCloseTime, false);
    }
    SetDlgItemInt(kIdCancelSeconds, stored.nCancelOrder < 3 ? 3 : stored.nCancelOrder);
    GetItem<ui::ComboBox>(kIdRepeat)->SetCurSel(stored.emRepeat == 3 ? 0 : 1);
    SetDlgItemInt(kIdRepeatNum, stored.nRepeatNum);
    SetDlgItemInt(kIdMaxPosition, stored.nMaxPosition);
    SetDlgItemInt(kIdSameDirection, stored.nSameDirectionPosition);
    SetDlgItemInt(kIdDeviation, stored.nDevPriceRatio <= 0 ? 3 : stored.nDevPriceRatio);
    if (stored.addJump > 0) SetDlgItemInt(kIdChase, stored.addJump);
}

void CAutoTradeDlg::OnPickStrategy() {
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        Trading_Tell(u"以行情回放为准", this);
        return;
    }
    CSelectIndexDlg picker;
    if (picker.DoModal() != ui::IDOK) return;
    const std::string name = picker.GetResult();
    SetDlgItemText(kIdStrategy, ui::Text_FromGbk(name));
    PreviewKlineParam preview;
    CPreviewKlineFileToJson().Load(File_GetFormulaJsonPath(name), preview);
    preview_ = preview;
    previewLoaded_ = true;
    if (preview_.strCode.empty()) return;
    contractCode_ = CFuturesInstrumentInfo::GetMainRealCode(preview_.strCode);
    contractName_ = CatalogueName(contractCode_, preview_.strCodeName);
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
    ShowCycle(preview_.nCycle, preview_.emCycleType);
}

void CAutoTradeDlg::OnPickContract() {
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        Trading_Tell(u"以行情回放为准", this);
        return;
    }
    CSelectContractDlg picker(CSelectContractDlg::kModePlain, true, this);
    if (picker.DoModal() != ui::IDOK) return;
    const ContractCodeName chosen = picker.GetSelectedContract();
    contractName_ = chosen.name;
    contractCode_ = chosen.code;
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
}

void CAutoTradeDlg::OnUnitChanged() {
    SetDlgItemInt(kIdCycle, GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel() == 0 ? 5 : 1);
}

void CAutoTradeDlg::OnCycleSpin(int delta) {
    const int unit = GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel();
    int value = static_cast<int>(GetDlgItemInt(kIdCycle));
    if (unit == 0) value = value / 5 * 5;
    const int step = unit == 0 ? 5 : 1;
    if (delta > 0) value += step;
    if (delta < 0) value -= step;
    value = std::max(value, 1);
    switch (unit) {
    case 0:
        value = std::clamp(value, 5, 60);
        break;
    case 1:
        value = std::clamp(value, 1, 120);
        break;
    case 2:
        value = std::clamp(value, 1, 3);
        break;
    case 3:
        value = 1;
        break;
    default:
        break;
    }
    SetDlgItemInt(kIdCycle, value);
}

void CAutoTradeDlg::OnWindowChecks() {
    const bool dates = IsDlgButtonChecked(kIdUseDates) == ui::BST_CHECKED;
    EnableItem(kIdDate1, dates);
    EnableItem(kIdDate2, dates);
    EnableItem(kIdCloseEndDay, dates);
    for (const WindowBox& w : kWindows)
        if (w.check != kIdUseDates) {
            const bool on = IsDlgButtonChecked(w.check) == ui::BST_CHECKED;
            EnableItem(w.first, on);
            EnableItem(w.second, on);
        }
    EnableItem(kIdSellTime, IsDlgButtonChecked(kIdCloseEveryDay) == ui::BST_CHECKED);
    EnableItem(kIdEndCloseTime, dates && IsDlgButtonChecked(kIdCloseEndDay) == ui::BST_CHECKED);
}

bool CAutoTradeDlg::CheckCycle(int cycle, int unit) {
    const char16_t* message = nullptr;
    switch (unit) {
    case 0:
        if (cycle % 5 != 0 || cycle < 5 || cycle > 60)
            message = u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！";
        break;
    case 1:
        if (cycle < 1 || cycle > 120) message = u"K线周期以分钟为单位，请输入1到120间的整数值！";
        break;
    case 2:
        if (cycle < 1 || cycle > 3) message = u"K线周期以时为单位，请输入1到3间的整数值！";
        break;
    case 3:
        if (cycle != 1) message = u"K线周期以日为单位，请输入1！";
        break;
    default:
        break;
    }
    if (message != nullptr) Trading_Tell(message, this);
    return message == nullptr;
}

void CAutoTradeDlg::OnConfirm() {
    trading::AutoTradeModel r;
    const bool playback = g_tradeEnv.load() == ENV_HIS_SIM;
    const QString strategy = GetDlgItemText(kIdStrategy);
    if (strategy.isEmpty() && !playback) {
        Trading_Tell(u"请选择策略！", this);
        return;
    }
    r.strPolicyModel = ui::Text_ToGbk(strategy);
    if (contractCode_.empty() && !playback) {
        Trading_Tell(u"请选择交易合约！", this);
        return;
    }
    r.strCode = contractCode_;
    r.strCodeName = contractName_;
    const int cycle = static_cast<int>(GetDlgItemInt(kIdCycle));
    const int unit = GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel();
    if (unit >= 0) {
        if (!CheckCycle(cycle, unit)) return;
        r.nCycle = cycle;
        r.emCycleType = kUnitSeconds[unit];
    }
    if (IsDlgButtonChecked(kIdFixedLots) == ui::BST_CHECKED) {
        r.emBuyType = 5;
        r.nBuyNum = static_cast<std::int32_t>(GetDlgItemInt(kIdLots));
        if (r.nBuyNum == 0) {
            Trading_Tell(u"固定手数不能为0", this);
            return;
        }
    } else {
        r.emBuyType = 6;
        r.nBuyNum = 0;
    }
    const QString chase = GetDlgItemText(kIdChase);
    r.addJump = static_cast<std::int32_t>(GetDlgItemInt(kIdChase));
    if (chase.contains(u'.') || r.addJump < 0) {
        Trading_Tell(u"追价必须为正整数", this);
        return;
    }
    for (const WindowBox& w : kWindows) {
        if (IsDlgButtonChecked(w.check) != ui::BST_CHECKED) continue;
        const std::int64_t from = GetItem<ui::DateTimeCtrl>(w.first)->GetTime();
        const std::int64_t to = GetItem<ui::DateTimeCtrl>(w.second)->GetTime();
        // The date window compares days and takes equal ones; the time windows need start < end.
        const bool wrong = w.check == kIdUseDates ? Fun_GetDayStart(from) > Fun_GetDayStart(to) : from >= to;
        if (wrong) {
            Trading_Tell(w.message, this);
            return;
        }
        r.*w.flag = true;
        r.*w.from = from;
        r.*w.to = to;
    }
    if (IsDlgButtonChecked(kIdCloseEveryDay) == ui::BST_CHECKED) {
        r.isCloseEveryDay = true;
        r.sellTime = GetItem<ui::DateTimeCtrl>(kIdSellTime)->GetTime();
    }
    if (IsDlgButtonChecked(kIdCloseEndDay) == ui::BST_CHECKED) {
        r.isCloseEndDay = true;
        const std::int64_t day = r.tradeDate2 != 0 ? Fun_GetDayStart(r.tradeDate2) : Fun_GetTodayStart();
        r.endCloseTime = day + Fun_GetDaySeconds(GetItem<ui::DateTimeCtrl>(kIdEndCloseTime)->GetTime());
    }
    const int repeat = GetItem<ui::ComboBox>(kIdRepeat)->GetCurSel();
    if (repeat >= 0) r.emRepeat = repeat == 0 ? 3 : 4;
    r.nCancelOrder = static_cast<std::int32_t>(GetDlgItemInt(kIdCancelSeconds));
    if (r.nCancelOrder < 3) {
        Trading_Tell(u"撤单时间最少3秒", this);
        return;
    }
    r.nRepeatNum = static_cast<std::int32_t>(GetDlgItemInt(kIdRepeatNum));
    r.nMaxPosition = static_cast<std::int32_t>(GetDlgItemInt(kIdMaxPosition));
    r.nSameDirectionPosition = static_cast<std::int32_t>(GetDlgItemInt(kIdSameDirection));
    r.startTime = Fun_GetCurTime();
    r.nDevPriceRatio = static_cast<std::int32_t>(GetDlgItemInt(kIdDeviation));
    if (r.nDevPriceRatio < 0 || r.nDevPriceRatio > 100) {
        Trading_Tell(u"发单价偏离现价比为0到100间整数值", this);
        return;
    }
    UI_SaveAutoTradeParam(r);
    for (std::int64_t AutoTradeParam::*field :
         {&AutoTradeParam::tradeTime1, &AutoTradeParam::tradeTime2, &AutoTradeParam::filterTime1,
          &AutoTradeParam::filterTime2, &AutoTradeParam::filterTime3, &AutoTradeParam::filterTime4,
          &AutoTradeParam::filterTime5, &AutoTradeParam::filterTime6, &AutoTradeParam::sellTime})
        if (r.*field != 0) r.*field = Fun_GetDaySeconds(r.*field);
    // A modified model keeps its strategy's parameter values; no strategy was chosen here.
    r.strParam = previewLoaded_ || !modify_ ? preview_.strParam : record_.strParam;
    record_ = r;
    if (modify_) {
        Modal_ModifyAutoTradeParam(modelIndex_, record_);
        Trading_Tell(u"固定手数已修改,请同步修改该策略的理论持仓手数", this);
    }
    EndDialog(ui::IDOK);
}
