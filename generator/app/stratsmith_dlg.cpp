/*
 * Hosts the five panes of the generator and answers the commands they send. OnGeneratorCommand
 * passes each command to a handler, which changes the engine and brings lists, title and panes in
 * line. Conditions reach the engine as they are added or deleted, whereas the strategy's other
 * fields stay in the panes until SavePanes collects them. openName_ mirrors the name in the title,
 * passwordHash_ carries the stored hash from loading to saving, and rebuilt_ tells the next
 * preview of a new build. Engine texts are GBK, pane texts Unicode.
 */
#include "generator/app/stratsmith_dlg.h"

#include "editor/app/editor_startup.h"
#include "editor/app/side_program.h"
#include "foundation/edition.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "foundation/user_settings.h"
#include "generator/app/generator_command.h"
#include "generator/app/new_policy_dlg.h"
#include "generator/engine/trade_codes.h"
#include "generator/panes/password_dlgs.h"
#include "generator/panes/policy_info_dlg.h"
#include "generator/panes/policy_list_dlg.h"
#include "generator/panes/preview_condition_dlg.h"
#include "generator/panes/set_condition_dlg.h"
#include "platform/instance_lock.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using generator::AutoCreatIndicator;
using generator::ModalOptionInfo;

namespace {

constexpr const char* kTag = "CStratsmithDlg";
constexpr DialogTemplate kTemplate{CStratsmithDlg::kIdd, u"", {CStratsmithDlg::kWidth, CStratsmithDlg::kHeight}, {}};
// The tree's group of common indicators. ChooseIndicator compares against this text to recognise a
// click in it.
constexpr char16_t kCommonGroup[] = u"常用指标";

QString Q(const std::string& gbk) {
    return Text_FromGbk(gbk);
}

QStringList ToQList(const std::vector<std::string>& gbk) {
    QStringList list;
    for (const std::string& text : gbk)
        list << Q(text);
    return list;
}

int Tell(const QString& text, const QString& caption = QString::fromUtf16(kMessageCaption), unsigned type = MB_OK,
         Wnd* owner = nullptr) {
    return MessageBox(text, caption, type, owner);
}

bool Confirm(const char16_t* question, Wnd* owner) {
    return Tell(QString::fromUtf16(question), QString::fromUtf16(kMessageCaption), MB_OKCANCEL, owner) == IDOK;
}

// The group a list command adds to.
const char* GroupOf(int command) {
    // The four composed and the four quick commands share the same groups in pairs. The default
    // stands for the two close-short commands, so a caller must pass nothing but one of these
    // eight.
    switch (command) {
    case kCmdAddOpenLong:
    case kCmdQuickOpenLong:
        return generator::kOpenLongGroup;
    case kCmdAddCloseLong:
    case kCmdQuickCloseLong:
        return generator::kCloseLongGroup;
    case kCmdAddOpenShort:
    case kCmdQuickOpenShort:
        return generator::kOpenShortGroup;
    default:
        return generator::kCloseShortGroup;
    }
}

// The whole number of a pane's text, or nothing for one that is not only digits.
std::optional<int> WholeNumber(const QString& text) {
    bool ok = false;
    // Surrounding blanks are dropped, so " 12 " gives 12; an empty text, "3.5" or a number too
    // large for an int gives nothing. A sign is accepted, so the caller checks the range itself.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::string Generator_MainTitle(const std::string& userId) {
    return "雀弓快捷组合策略生成器-" + userId;
}

bool Generator_RaiseDesk(const std::string& userId) {
    return platform::InstanceLock::SendToRunningInstance(Fun_UnicodeToGbk(Sys_GetAssaydeskExeName()), userId);
}

std::vector<QRect> CStratsmithDlg::PaneRects(int w, int h) {
    // Each edge is a quotient plus its remainder. For a client of 1003 by 700, listRight is 200 +
    // 3 = 203, listBottom 466 + 2 = 468, conditionRight 802 + 2 = 804 and conditionBottom 350.
    const int listRight = w / 5 + w % 5, listBottom = 2 * h / 3 + (2 * h) % 3;
    const int conditionRight = 4 * w / 5 + (4 * w) % 5, conditionBottom = h / 2 + h % 2;
    // The order is a contract with OnInitDialog, which uses the rectangles by index: indicator and
    // strategy trees, parameters below them, condition editor, condition lists below it, strategy
    // fields at the right. Neighbours are set 5 pixels apart.
    return {QRect(QPoint(0, 0), QPoint(listRight, listBottom)),
            QRect(QPoint(0, listBottom + 5), QPoint(listRight, h)),
            QRect(QPoint(listRight + 5, 0), QPoint(conditionRight, conditionBottom)),
            QRect(QPoint(listRight + 5, conditionBottom + 5), QPoint(conditionRight, h)),
            QRect(QPoint(conditionRight + 5, 0), QPoint(w, h))};
}

CStratsmithDlg::CStratsmithDlg(std::string userId, Wnd* parent) : Dialog(kTemplate, parent), userId_(std::move(userId)) {
    // The handler's result travels back to the sending pane; the indicator tree, for one, acts on
    // a refusal.
    MapMessage(kGeneratorCommand,
               [this](std::intptr_t wParam, const QString& text) { return OnGeneratorCommand(wParam, text); });
    MapMessage(kGeneratorRaise, [this](std::intptr_t) {
        // Showing comes first: a minimized window has to be restored before it can usefully take
        // the foreground.
        ShowWindow(SW_SHOWNORMAL);
        SetForegroundWindow();
    });
}

CStratsmithDlg::~CStratsmithDlg() {
    if (IsWindow()) DestroyWindow();
}

bool CStratsmithDlg::OnInitDialog() {
    // The window gets its size before the client area is read, because the pane rectangles are
    // computed from that area.
    MoveWindow(QRect(0, 0, kWidth, kHeight));
    const QRect client = GetClientRect();
    const std::vector<QRect> panes = PaneRects(client.width(), client.height());
    SetWindowText(Q(Generator_MainTitle(userId_)));
    // The catalogue must be loaded before the indicator tree is filled from it; ChooseIndicator
    // later searches the same copy.
    File_LoadFormulaList(catalogue_, userId_);
    rebuilt_ = false;

    policyList_ = std::make_unique<CDlgPolicyList>(this, this);
    policyList_->MoveWindow(panes[0]);
    policyList_->ShowWindow(SW_SHOW);
    std::vector<std::string> common, strategies;
    engine_.GetCommonIndicator(common);
    policyList_->FillIndicatorTree(catalogue_, ToQList(common));
    engine_.GetModalList(strategies);
    policyList_->FillMyStrategies(ToQList(strategies));

    funcParam_ = std::make_unique<CDlgFuncParam>(this);
    funcParam_->MoveWindow(panes[1]);
    funcParam_->ShowWindow(SW_SHOW);
    setCondition_ = std::make_unique<CDlgSetPolicyCondition>(this, this);
    setCondition_->MoveWindow(panes[2]);
    setCondition_->ShowWindow(SW_SHOW);
    previewCondition_ = std::make_unique<CDlgPreviewCondition>(this, this);
    // A close list that now follows an open list holds that list's entries in the model as well.
    previewCondition_->SetFollowHandler([this](const QString& kind, const QStringList& entries) {
        // The entries are joined with "|", the same form in which LoadRecord finds a group's
        // conditions in a stored record.
        engine_.ChangeStringToShowMap(Text_ToGbk(entries.join(u'|')), Text_ToGbk(kind));
    });
    previewCondition_->MoveWindow(panes[3]);
    previewCondition_->ShowWindow(SW_SHOW);
    policyInfo_ = std::make_unique<CDlgPolicyInfo>(this, this);
    policyInfo_->MoveWindow(panes[4]);
    policyInfo_->ShowWindow(SW_SHOW);

    // The user's defaults select the initial items of the three choice lists and fill lots and
    // slippage, although no strategy is open yet. The panes had to be created first.
    ModalOptionInfo defaults;
    engine_.GetUserVar(defaults);
    policyInfo_->FillPriceTypes(ToQList(generator::Trade_PriceTypeItems()), Q(generator::Trade_PriceTypeText(defaults.marketPriceType)));
    policyInfo_->FillPromptTypes(ToQList(generator::Trade_PromptTypeItems()), Q(generator::Trade_PromptTypeText(defaults.tipType)));
    policyInfo_->FillOpenJudgements(ToQList(generator::Trade_OpenMethodItems()),
                                    Q(generator::Trade_OpenMethodText(defaults.usePreBar)));
    policyInfo_->SetLots(defaults.openCloseVol);
    policyInfo_->SetSlippage(defaults.addPrice);
    File_Log(kTag, "OnInitDialog %s", userId_.c_str());
    // Comes last, so that a hook which drives the window finds the panes created and filled.
    if (windowReady_) windowReady_(GetSafeHwnd());
    return true;
}

void CStratsmithDlg::OnDestroy() {
    // The panes go in the reverse order of their creation, while their parent window still exists.
    policyInfo_.reset();
    previewCondition_.reset();
    setCondition_.reset();
    funcParam_.reset();
    policyList_.reset();
    Dialog::OnDestroy();
}

std::intptr_t CStratsmithDlg::OnGeneratorCommand(std::intptr_t command, const QString& text) {
    // The table's commands by their low word, but for the list and tree deletions.
    switch (command) {
    case kCmdClearList:
        engine_.ClearConditions(Text_ToGbk(text));
        return 0;
    case kCmdDeleteEntry: {
        // The split is at the last bar, so a bar inside the entry stays with it: "a|b|k" deletes
        // "a|b" from the list of kind "k". A text without a bar names no list and is refused.
        const qsizetype bar = text.lastIndexOf(u'|');
        if (bar < 0) return kCommandRefused;
        engine_.DeleteCondition(Text_ToGbk(text.mid(bar + 1)), Text_ToGbk(text.left(bar)));
        return 0;
    }
    case kCmdDeletePolicy:
        return DeletePolicy(text);
    default:
        break;
    }
    // Bits above the low 16 are ignored: 0x103E8 is handled as 0x3E8, which is 1000, a new
    // strategy.
    switch (static_cast<int>(command & 0xFFFF)) {
    case kCmdNewPolicy:
        return NewPolicy();
    case kCmdPreview:
        return Preview();
    case kCmdBacktest:
        return Backtest();
    case kCmdSave:
        return Save();
    case kCmdSaveCompile:
        return SaveAndCompile();
    case kCmdRecords:
        return Records();
    case kCmdAbout:
        SideProgram_ShowAbout(QStringLiteral("Stratsmith"), this);
        return 0;
    case kCmdAddOpenLong:
    case kCmdAddCloseLong:
    case kCmdAddOpenShort:
    case kCmdAddCloseShort:
    case kCmdQuickOpenLong:
    case kCmdQuickCloseLong:
    case kCmdQuickOpenShort:
    case kCmdQuickCloseShort:
        return AddConditions(static_cast<int>(command & 0xFFFF));
    case kCmdOpenPolicy:
        return OpenPolicy(text);
    case kCmdPassword:
        return SetPassword();
    case kCmdChooseIndicator:
        return ChooseIndicator(text);
    default:
        return 0; // 1014 and the panes' other commands
    }
}

// ---- The panes and the record ----

bool CStratsmithDlg::SavePanes() {
    // Both numbers are checked before a record is built, so a rejected entry changes neither the
    // engine nor the panes. The user has been told the reason when this returns false, and callers
    // need no message of their own.
    const std::optional<int> lots = WholeNumber(policyInfo_->GetLots());
    const std::optional<int> slippage = WholeNumber(policyInfo_->GetSlippage());
    if (!lots || *lots < 1 || *lots > 10000) {
        Tell(QStringLiteral("开仓手数应在1到10000之间!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return false;
    }
    if (!slippage || *slippage < 0 || *slippage > 10000) {
        Tell(QStringLiteral("追价应在0到10000之间!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return false;
    }
    // Conditions are not gathered here: the engine received them through the list commands and
    // AddCondition. The record carries the fields of the panes.
    ModalOptionInfo record;
    record.modalName = Text_ToGbk(policyInfo_->GetName());
    record.openCloseVol = *lots;
    record.addPrice = *slippage;
    record.marketPriceType = generator::Trade_PriceTypeFromText(Text_ToGbk(policyInfo_->GetPriceType()));
    record.usePreBar = generator::Trade_OpenMethodFromText(Text_ToGbk(policyInfo_->GetOpenJudgement()));
    record.tipType = generator::Trade_PromptTypeFromText(Text_ToGbk(policyInfo_->GetPromptType()));
    record.content = Text_ToGbk(policyInfo_->GetContent());
    record.passWord = Text_ToGbk(policyInfo_->GetPasswordText());
    // The hash from loading goes along with the typed password, so a save with an empty password
    // field still hands over the one already set.
    record.passWordHash = passwordHash_;
    record.longSellSameFlag = previewCondition_->GetCloseLongSame() ? 1 : 0;
    record.shortSellSameFlag = previewCondition_->GetCloseShortSame() ? 1 : 0;
    // The record's hash is read back after this call and replaces passwordHash_. On failure both
    // the hash and the typed password stay as they were, so the user can try again.
    if (!engine_.SetModalOption(record)) {
        Tell(QStringLiteral("策略保存失败!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return false;
    }
    // The store keeps the hash only: the typed password leaves the pane.
    passwordHash_ = record.passWordHash;
    policyInfo_->SetPasswordText({});
    return true;
}

// Fills the fields and the two follow marks, but neither the condition lists nor the title;
// LoadRecord and ShowDefaults build on it for their own needs.
void CStratsmithDlg::ShowRecord(const ModalOptionInfo& record) {
    policyInfo_->SetName(Q(record.modalName));
    policyInfo_->SetLots(record.openCloseVol);
    policyInfo_->SetSlippage(record.addPrice);
    policyInfo_->SetContent(Q(record.content));
    policyInfo_->SetPasswordText({});
    // Kept aside, since the pane shows no stored password and SavePanes must be able to hand the
    // hash back.
    passwordHash_ = record.passWordHash;
    policyInfo_->SetPriceType(Q(generator::Trade_PriceTypeText(record.marketPriceType)));
    policyInfo_->SetPromptType(Q(generator::Trade_PromptTypeText(record.tipType)));
    policyInfo_->SetOpenJudgement(Q(generator::Trade_OpenMethodText(record.usePreBar)));
    previewCondition_->SetCloseLongSame(record.longSellSameFlag != 0);
    previewCondition_->SetCloseShortSame(record.shortSellSameFlag != 0);
}

void CStratsmithDlg::LoadRecord(const ModalOptionInfo& record) {
    // The follow marks are thus set before the conditions are added.
    ShowRecord(record);
    const auto addAll = [](const std::string& groupText, auto add) {
        // A group text "a|b" becomes two entries. Empty parts are skipped, so an empty group adds
        // nothing and a trailing bar does no harm. The entries are appended, so the lists have to
        // be empty beforehand.
        for (const QString& entry : Q(groupText).split(u'|', Qt::SkipEmptyParts))
            add(entry);
    };
    CDlgPreviewCondition& p = *previewCondition_;
    addAll(record.longBuyOption, [&p](const QString& e) { p.AddOpenLong(e); });
    addAll(record.longSellOption, [&p](const QString& e) { p.AddCloseLong(e); });
    addAll(record.shortBuyOption, [&p](const QString& e) { p.AddOpenShort(e); });
    addAll(record.shortSellOption, [&p](const QString& e) { p.AddCloseShort(e); });
    UpdateTitle(Q(record.modalName));
}

void CStratsmithDlg::ShowDefaults(const QString& name) {
    ModalOptionInfo defaults;
    engine_.GetUserVar(defaults);
    // The name alone comes from the caller; DeletePolicy passes an empty one to blank the panes.
    defaults.modalName = Text_ToGbk(name);
    ShowRecord(defaults);
}

void CStratsmithDlg::UpdateTitle(const QString& name) {
    QString title = GetWindowText();
    // The first name is appended, giving "title [a]"; a later one replaces it, giving "title [b]".
    // This works as long as openName_ is exactly the name standing in the title, so the two must
    // change together.
    if (openName_.isEmpty()) {
        title += QStringLiteral(" [") + name + u']';
    } else {
        title.replace(u'[' + openName_ + u']', u'[' + name + u']');
    }
    SetWindowText(title);
    openName_ = name;
}

void CStratsmithDlg::ClearTitleName() {
    // Title and openName_ are reset as a pair; otherwise the next UpdateTitle would look for a
    // bracketed name that is no longer there.
    SetWindowText(Q(Generator_MainTitle(userId_)));
    openName_.clear();
}

void CStratsmithDlg::RefreshCommon() {
    std::vector<std::string> common;
    engine_.GetCommonIndicator(common);
    policyList_->RefreshCommonIndicators(ToQList(common));
}

// ---- Commands ----

std::intptr_t CStratsmithDlg::NewPolicy() {
    // Empty when nothing is open; it then stands for no question, no saving and nothing to take up
    // again.
    const QString previous = engine_.IsPolicyOpen() ? openName_ : QString();
    if (!previous.isEmpty()) {
        if (!Confirm(u"正在编辑的策略将会被保存,确定要新建策略吗?", this)) return kCommandRefused;
        SavePanes();
    }
    CDlgNewPolicy dialog(this);
    // Cancelling here leaves the strategy that was being edited open, with its lists and title
    // untouched.
    if (dialog.DoModal() != IDOK) return kCommandRefused;
    const QString name = dialog.GetName();
    if (!engine_.CreatNewPolicy(name.toStdWString())) {
        Tell(QStringLiteral("策略已经存在,请确认!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        // The engine let the strategy being edited go: it is taken up again as it was saved.
        ModalOptionInfo reopened;
        // The panes are not refilled, because they still show that strategy. If it cannot be
        // opened again, the title must stop naming it.
        if (!previous.isEmpty() && engine_.OpenPolicy(previous.toStdWString(), reopened) != AutoCreatIndicator::kOpened)
            ClearTitleName();
        return kCommandRefused;
    }
    policyList_->AddNewStrategy(name);
    // The old conditions leave before the defaults and the new name appear, so nothing of the
    // previous strategy is shown under the new one.
    previewCondition_->ClearAllLists();
    ShowDefaults(name);
    UpdateTitle(name);
    return 0;
}

std::intptr_t CStratsmithDlg::OpenPolicy(const QString& itemText) {
    // Strategy items carry a "(" in their text; a tree item without one is refused without a
    // message.
    if (!itemText.contains(u'(')) return kCommandRefused;
    const QString name = CTreeCtrlMyPolicy::NamePart(itemText);
    // A click on the strategy already being edited is refused quietly, so it neither asks nor
    // reloads.
    if (engine_.IsPolicyOpen() && name == openName_) return kCommandRefused;
    if (engine_.IsPolicyOpen() && !Confirm(u"正在编辑的策略将会被保存,确定要切换策略吗?", this)) return kCommandRefused;

    // The password before anything changes: a cancelled check leaves the open strategy as it is.
    ModalOptionInfo stored;
    // Reads the record without opening it, so the hash can be examined while the current strategy
    // stays open.
    engine_.GetModalOptionFromPolicyName(Text_ToGbk(name), stored);
    if (!stored.passWordHash.empty()) {
        CDlgVerifyPassword verify(this);
        // The checker holds a reference to the stored record, which outlives the dialog. The typed
        // text is converted to GBK first, as the engine's passwords are GBK.
        verify.SetChecker([&stored](const QString& typed) {
            return AutoCreatIndicator::PasswordMatches(stored, Text_ToGbk(typed));
        });
        if (verify.DoModal() != IDOK) return kCommandRefused;
    }
    // From here on the switch is decided: the old strategy is saved while the engine still has it
    // open, then its lists are emptied, since LoadRecord appends.
    if (engine_.IsPolicyOpen()) {
        SavePanes();
        previewCondition_->ClearAllLists();
    }
    ModalOptionInfo record;
    switch (engine_.OpenPolicy(name.toStdWString(), record)) {
    case AutoCreatIndicator::kOpened:
        LoadRecord(record);
        return 0;
    case AutoCreatIndicator::kAlreadyOpen:
        Tell(name + QStringLiteral("已经载入!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    // A strategy that is missing or cannot be read is not open, so the title drops the former name
    // before the message appears.
    case AutoCreatIndicator::kMissing:
        ClearTitleName();
        Tell(name + QStringLiteral("不存在!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    default:
        ClearTitleName();
        Tell(name + QStringLiteral("数据库打开有误!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
}

std::intptr_t CStratsmithDlg::DeletePolicy(const QString& itemText) {
    const QString name = CTreeCtrlMyPolicy::NamePart(itemText);
    // Determined before the deletion, because the clean-up below depends on what was open
    // beforehand.
    const bool isOpen = engine_.IsPolicyOpen() && name == openName_;
    if (isOpen && !Confirm(u"确定要删除正在编辑的策略吗?", this)) return kCommandRefused;
    if (!engine_.DeletePolicy(name.toStdWString())) {
        Tell(QStringLiteral("删除策略%1失败").arg(name), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
    if (isOpen) {
        // The deleted strategy is closed: nothing can save it back.
        previewCondition_->ClearAllLists();
        // The engine lets go of the strategy before the panes are blanked, so a later save finds
        // none open and does not write it again.
        engine_.ResetPolicy();
        ClearTitleName();
        ShowDefaults({});
    }
    Tell(QStringLiteral("删除策略%1成功").arg(name), QString::fromUtf16(kMessageCaption), MB_OK, this);
    return 0;
}

std::intptr_t CStratsmithDlg::ChooseIndicator(const QString& text) {
    // Conditions need a strategy to belong to. Each refusal here makes the tree forget the click,
    // so the same indicator can be chosen again at once.
    if (!engine_.IsPolicyOpen()) {
        if (Tell(QStringLiteral("当前没有打开策略，是否要新建？"), QStringLiteral("提示"), MB_OKCANCEL, this) != IDOK)
            return kCommandRefused;
        if (NewPolicy() == kCommandRefused) return kCommandRefused;
    }
    // Here the first bar separates, so "G|MA" means indicator "MA" of group "G". A text without a
    // bar is taken as the indicator, with an empty group.
    const qsizetype bar = text.indexOf(u'|');
    const QString group = bar < 0 ? QString() : text.left(bar);
    const QString indicator = bar < 0 ? text : text.mid(bar + 1);
    const std::string groupGbk = Text_ToGbk(group), indicatorGbk = Text_ToGbk(indicator);
    const bool common = group == QString::fromUtf16(kCommonGroup);
    bool found = false;
    for (const FormulaCategory& category : catalogue_) {
        // The common group draws on indicators of several categories, so for it the whole
        // catalogue is searched; any other group must match by name.
        if (!common && category.name != groupGbk) continue;
        for (const FormulaInfo& entry : category.list)
            found = found || entry.displayName == indicatorGbk;
        if (found) break;
    }
    // Emptied first: an indicator that is unknown or has no readable parameters then shows an
    // empty pane instead of the previous rows.
    params_.clear();
    std::vector<IndicatorParam> params;
    std::vector<std::string> outputs;
    if (found && Editor_IndicatorParams(indicatorGbk, params, outputs)) {
        // The values the indicator's settings file gives, else the plug-in's own.
        std::vector<std::string> stored;
        PreviewKlineParam settings;
        const std::string path = File_GetFormulaJsonPath(indicatorGbk);
        if (!path.empty() && File_IsAppFileExist(path) && CPreviewKlineFileToJson().Load(path, settings))
            Fun_SplitString(settings.strParam, "/", stored);
        // Stored values are matched by position and may be fewer than the parameters. With "5/10"
        // stored and defaults 12, 26 and 9 the result is 5, 10 and 9. Fractions are cut off, so
        // 2.5 becomes 2.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const double value = i < stored.size() ? Fun_StringToDouble(stored[i]) : params[i].defaultValue;
            params_.emplace_back(Q(params[i].name), static_cast<int>(value));
        }
    }
    currentIndicator_ = indicator;
    funcParam_->ShowParams(indicator, params_);

    // The values keep the order of the parameters, as the call text is built from them by
    // position.
    std::vector<int> values;
    for (const auto& p : params_)
        values.push_back(p.second);
    std::vector<std::string> left, right, operators, longSide, shortSide;
    // One call yields the operands, the operators and the quick selections for both sides. The
    // call text it returns is not needed yet; AddConditions builds it again with the values then
    // in the pane.
    engine_.MakeIndicatorCallText(indicatorGbk, values, left, right, operators, longSide, shortSide);
    setCondition_->FillOperands(ToQList(left), ToQList(right), ToQList(operators));
    setCondition_->BuildQuickSelections(ToQList(longSide), ToQList(shortSide));
    return 0;
}

void CStratsmithDlg::AddCondition(const char* group, const std::string& call, const std::string& condition) {
    generator::IndicatorAndOptonData entry;
    // The engine decides first, and a condition it does not add never reaches a list, so display
    // and model hold the same entries.
    if (engine_.AddCondition(group, call, condition, entry) != AutoCreatIndicator::kConditionAdded) return;
    // The list shows the engine's key rather than the condition passed in. Deleting sends this
    // text back, so it must be the one the engine knows.
    const QString key = Q(entry.strKey);
    // As a string_view the group is compared by its characters; comparing the raw pointers would
    // compare addresses.
    const std::string_view g = group;
    CDlgPreviewCondition& p = *previewCondition_;
    if (g == generator::kOpenLongGroup) {
        p.AddOpenLong(key);
        // A close-short list that follows the open-long one takes its entries into the model too.
        if (p.GetCloseShortSame()) engine_.AddCondition(generator::kCloseShortGroup, call, condition, entry);
    } else if (g == generator::kCloseLongGroup) {
        p.AddCloseLong(key);
    } else if (g == generator::kOpenShortGroup) {
        p.AddOpenShort(key);
        // The pairing is crosswise: close-long follows open-short, just as close-short follows
        // open-long. The display needs no second call here, but the model has to hold the entry in
        // both groups.
        if (p.GetCloseLongSame()) engine_.AddCondition(generator::kCloseLongGroup, call, condition, entry);
    } else {
        p.AddCloseShort(key);
    }
}

std::intptr_t CStratsmithDlg::AddConditions(int command) {
    // Without a chosen indicator there is nothing to build a call from, and the command ends
    // without effect.
    if (currentIndicator_.isEmpty()) return 0;
    const std::string indicator = Text_ToGbk(currentIndicator_);
    CDlgFuncParam::Params read;
    // The values come from the edits and not from params_, which still holds what was there when
    // the indicator was chosen.
    funcParam_->ReadParams(read);
    std::vector<std::string> texts;
    std::vector<int> values;
    for (const auto& [name, value] : read) {
        texts.push_back(std::to_string(value));
        values.push_back(value);
    }
    // The settings take the values as texts, while the call text below needs them as numbers; the
    // loop fills both in the same order.
    engine_.SetIndicatorSetting(indicator, texts);
    std::vector<std::string> left, right, operators, longSide, shortSide;
    // The five lists are by-products here; what counts is the call text with the current values,
    // which goes with each condition.
    const std::string call = engine_.MakeIndicatorCallText(indicator, values, left, right, operators, longSide, shortSide);

    QStringList conditions;
    // The range test relies on the four add commands having consecutive numbers, 1007 to 1010.
    if (command >= kCmdAddOpenLong && command <= kCmdAddCloseShort) {
        const QString one = setCondition_->Condition1(), two = setCondition_->Condition2();
        // With the second condition switched off the text ends in the operator: "A" and an
        // operator "x" give "Ax", otherwise "AxB".
        const QString composed = setCondition_->IsCondition2Enabled() ? one + setCondition_->Operator() + two
                                                                       : one + setCondition_->Operator();
        if (one == two)
            Tell(QStringLiteral("条件1和条件2不能重复。"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        else if (!composed.isEmpty())
            conditions << composed;
    } else if (command == kCmdQuickOpenLong || command == kCmdQuickCloseShort) {
        // Opening a long and closing a short are both purchases, so both take the ticks of the
        // long side; the other two take the short side.
        setCondition_->GetCheckedLongSide(conditions);
    } else {
        setCondition_->GetCheckedShortSide(conditions);
    }
    // Each ticked condition is a separate entry, and one the engine turns down does not stop the
    // rest.
    for (const QString& condition : conditions)
        AddCondition(GroupOf(command), call, Text_ToGbk(condition));
    // Using an indicator registers it with the engine as a common one; the tree is refreshed
    // afterwards, so it shows the new state.
    engine_.SeCommonIndicator(indicator);
    RefreshCommon();
    return 0;
}

std::intptr_t CStratsmithDlg::Save() {
    if (!engine_.IsPolicyOpen()) {
        Tell(QStringLiteral("请新建策略或载入策略!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
    if (!SavePanes()) return kCommandRefused;
    Tell(QStringLiteral("策略已保存。"), QString::fromUtf16(kMessageCaption), MB_OK, this);
    return 0;
}

std::intptr_t CStratsmithDlg::SaveAndCompile() {
    if (!engine_.IsPolicyOpen()) {
        Tell(QStringLiteral("请新建或打开策略!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
    // Saving comes before generating, so the script is made from the values now in the panes.
    if (!SavePanes()) return kCommandRefused;
    // The answers from here on are 0 even on failure: the command was carried out and the user
    // told of its result, whereas a refusal means it never began.
    switch (engine_.GeneratePolicy()) {
    case AutoCreatIndicator::kGenerateWritten:
        break;
    case AutoCreatIndicator::kGenerateSameOpenClose:
        Tell(QStringLiteral("开仓区域和平仓区域的条件单相同,会导致开平仓错误,请确认!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return 0;
    case AutoCreatIndicator::kGenerateEmpty:
        Tell(QStringLiteral("没有开平仓条件数据,请确认!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return 0;
    default:
        Tell(QStringLiteral("生成策略错误!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return 0;
    }
    if (!engine_.CompilePolicy()) {
        Tell(QStringLiteral("策略编译失败!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return 0;
    }
    // Set after a successful compile and kept until a preview has been told, however many commands
    // come between.
    rebuilt_ = true;
    policyList_->MarkCompiled(openName_);
    Tell(QStringLiteral("策略编译成功!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
    return 0;
}

std::intptr_t CStratsmithDlg::Preview() {
    if (!engine_.IsPolicyOpen()) {
        Tell(QStringLiteral("请新建或打开策略!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
    // A preview runs the compiled strategy, so one changed since its last build is turned away
    // rather than shown in its old form.
    if (!engine_.IsCompiled()) {
        Tell(QStringLiteral("策略修改后还没有编译,请编译再重试!"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return kCommandRefused;
    }
    // A window without a preview handler answers normally and shows nothing.
    if (openName_.isEmpty() || !preview_) return 0;
    preview_(*this, Text_ToGbk(openName_), rebuilt_);
    // Cleared after the handler has received it, so one build is reported to one preview; a second
    // preview without a new build gets false.
    rebuilt_ = false;
    return 0;
}

std::intptr_t CStratsmithDlg::Backtest() {
    // A running desk of this user is raised, and a new one is started just when that fails.
    if (Generator_RaiseDesk(userId_)) return 0; // there are never two desks
    const int started = File_OpenProgram(Fun_UnicodeToGbk(Sys_GetAssaydeskExeName()), userId_, "");
    // Results below 32 count as failure, the convention of ShellExecute.
    if (started < 32) Tell(QStringLiteral("打开雀弓评测系统失败 !"), QString::fromUtf16(kMessageCaption), MB_OK, this);
    return 0;
}

std::intptr_t CStratsmithDlg::Records() {
    // The binding may come back empty, and then the command does nothing further here.
    if (const auto show = Panekit_Bind<ShowEvaluationDlgFn>("ShowEvaluationDlg", PanekitWording::kPlain, this))
        show(userId_);
    return 0;
}

std::intptr_t CStratsmithDlg::SetPassword() {
    CDlgPwdSetting dialog(this);
    // A stored password is never read back: the dialog only learns that there is one.
    const QString current = policyInfo_->GetPasswordText();
    // A password typed but not yet saved is shown as it is; otherwise "*" stands for an existing
    // hash, and an empty text for no password at all.
    dialog.SetPassword(!current.isEmpty() ? current : passwordHash_.empty() ? QString() : QStringLiteral("*"));
    if (dialog.DoModal() != IDOK) return 0;
    // Without this the old hash would go along with the next save and the password would remain.
    if (dialog.GetPassword().isEmpty()) passwordHash_.clear(); // both entries empty: no password
    // The new password waits in the pane and takes effect with the next SavePanes, which then
    // empties the field.
    policyInfo_->SetPasswordText(dialog.GetPassword());
    return 0;
}
