/*
 * Asks for a name and stores the strategy list given at construction under it. The button and
 * Enter both reach OnConfirm, which checks the characters, then that the store is open, then
 * writes. Each failure shows one warning and returns with the dialog still open, so an end with
 * IDOK means the configuration was saved.
 */
#include "evaluation/settings/input_config_name_dlg.h"

#include <algorithm>

#include "editor/backtest/evaluation_store.h"
#include "evaluation/settings/config_name.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CInputConfigNameDlg;

constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"配置名称", {}, QRect(16, 22, 60, 20)},
    {D::kIdName, ControlKind::Edit, u"", {}, QRect(80, 18, 200, 24)},
    {D::kIdConfirm, ControlKind::Button, u"确定", {}, QRect(110, 62, 76, 26)},
    {IDCANCEL, ControlKind::Button, u"取消", {}, QRect(204, 62, 76, 26)},
};
constexpr DialogTemplate kTemplate{D::kIdd, u"保存配置", {300, 104}, kControls};

void Warn(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}

// Compares the bytes as the store gives them, so the name must come in already converted to GBK.
bool NameTaken(EvaluationStore& store, const std::string& name) {
    std::vector<EvaluationConfigName> names;
    store.ReadEvaluationOptionName(names);
    return std::any_of(names.begin(), names.end(), [&](const EvaluationConfigName& n) { return n.optionName == name; });
}

} // namespace

CInputConfigNameDlg::CInputConfigNameDlg(EvaluationStore& store, std::vector<trading::AutoTradeModel> settings,
                                         Wnd* parent)
    : Dialog(kTemplate, parent), store_(store), settings_(std::move(settings)) {
    MapCommand(kIdConfirm, BN_CLICKED, [this] { OnConfirm(); });
}

void CInputConfigNameDlg::OnConfirm() {
    const QString text = GetDlgItemText(kIdName);
    switch (EvaluationConfig_CheckName(text)) {
    case ConfigNameCheck::Empty:
        Warn(u"页面名称不能为空"_s, this);
        return;
    case ConfigNameCheck::HasSymbol:
        Warn(u"页面名称不能包含符号"_s, this);
        return;
    case ConfigNameCheck::Valid:
        break;
    }
    // A closed store and a failed write are told as what they are, not as a taken name.
    if (!store_.IsOpen()) {
        Warn(u"评测数据库未打开，配置未保存"_s, this);
        return;
    }
    const std::string name = Text_ToGbk(text);
    // No lookup precedes the write. The names are read only after -1, to tell a duplicate from any
    // other failure.
    if (store_.SaveConfig(name, settings_) == -1) {
        Warn(NameTaken(store_, name) ? u"已有同名的配置存在，请输入其他名称"_s : u"保存配置失败"_s, this);
        return;
    }
    EndDialog(IDOK);
}
