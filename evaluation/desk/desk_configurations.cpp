// The desk's named configurations of its strategy list.
#include <QString>

#include "evaluation/desk/assaydesk_dlg.h"
#include "evaluation/settings/input_config_name_dlg.h"
#include "evaluation/settings/load_model_config_dlg.h"
#include "evaluation/store/evaluation_facade.h"
#include "foundation/formula_catalogue.h"
#include "foundation/user_settings.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// Joins the GBK names as Unicode text; the separator goes in only once there is text before it, so
// two names A and B give "A、B" and an empty list gives an empty string.
QString Names(const std::vector<std::string>& names) {
    QString text;
    for (const std::string& name : names)
        text += (text.isEmpty() ? QString() : u"、"_s) + Text_FromGbk(name);
    return text;
}

} // namespace

void CAssaydeskDlg::SaveConfiguration() {
    if (StrategyCount() == 0) {
        MessageBox(u"请先添加策略"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
        return;
    }
    CInputConfigNameDlg dialog(Trade_EvaluationStore(), settings_, this);
    if (dialog.DoModal() == IDOK)
        MessageBox(u"保存配置成功"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONINFORMATION, this);
}

void CAssaydeskDlg::OpenConfigurations() {
    CLoadModelConfigDlg(Trade_EvaluationStore(), this).DoModal();
}

// When the read leaves the list empty, LoadStrategies says so and keeps the current strategies.
void CAssaydeskDlg::LoadConfiguration(std::int32_t optionId) {
    std::vector<trading::AutoTradeModel> stored;
    Trade_ReadEvaluationConfig(optionId, stored);
    LoadStrategies(stored);
}

void CAssaydeskDlg::LoadStrategies(const std::vector<trading::AutoTradeModel>& stored) {
    // The configuration is loaded beside the old list first, so that the old list goes only
    // when something takes its place.
    const int before = StrategyCount();
    int loaded = 0;
    std::vector<std::string> missing;
    // Each entry is a copy, so replacing its parameters below leaves the caller's list as it was.
    for (trading::AutoTradeModel settings : stored) {
        // Only strategies that loaded count towards the limit: with 25 stored and 3 failures among
        // the first 23, the loop stops before the 24th. Entries it never tries are not listed in
        // missing.
        if (loaded >= kMaxStrategies) break;
        // Declared inside the loop so that no parameters carry over from the previous strategy.
        PreviewKlineParam preview;
        CPreviewKlineFileToJson().Load(File_GetFormulaJsonPath(settings.strPolicyModel), preview);
        settings.strParam = preview.strParam;
        if (CreateRunner(settings) >= 0)
            ++loaded;
        else
            missing.push_back(settings.strPolicyModel);
    }
    if (loaded == 0) {
        const QString text = stored.empty() ? u"该配置没有策略，策略列表未改变"_s
                                            : u"配置中的策略都无法加载，策略列表未改变：%1"_s.arg(Names(missing));
        MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
        return;
    }
    // The old strategies stand before the new ones, and each removal moves the rest up, so index 0
    // is the next old one every time. Counting with StrategyCount() instead of before would remove
    // the new ones too.
    for (int i = 0; i < before; ++i)
        RemoveStrategy(0);
    ClearResults();
    ClearChartMarks();
    // One entry more than there are strategies: 3 loaded give 4 empty results, and runs_ takes the
    // same size.
    results_.assign(static_cast<std::size_t>(loaded) + 1, {});
    runs_.assign(results_.size(), {});
    strategyTabs_.SetActiveTab(0);
    RefreshList();
    evaluated_ = false;
    if (!missing.empty())
        MessageBox(u"以下策略无法加载：%1"_s.arg(Names(missing)), QString::fromUtf16(kMessageCaption),
                   MB_OK | MB_ICONWARNING, this);
}
