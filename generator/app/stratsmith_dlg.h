#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "generator/app/func_param_dlg.h"
#include "generator/engine/auto_creat_indicator.h"
#include "ui/dialog.h"
#include "ui/message.h"

class CDlgPolicyList;
class CDlgSetPolicyCondition;
class CDlgPreviewCondition;
class CDlgPolicyInfo;

// A later start of the generator's user: the window comes forward.
inline constexpr ui::Message<ui::WM_USER + 124> kGeneratorRaise;

// "雀弓快捷组合策略生成器-" + user id (GBK): what a second start looks for.
std::string Generator_MainTitle(const std::string& userId);
// Asks a running evaluation desk, through its instance lock, to bring the user's window forward;
// false when no desk of this edition runs.
bool Generator_RaiseDesk(const std::string& userId);

// The generator's main window: the engine with the strategy being edited and the five panes
// (indicator list, parameters, condition selection with the commands, the four condition lists,
// strategy information). Every command of the panes arrives as kGeneratorCommand.
class CStratsmithDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 102;
    static constexpr int kWidth = 1300, kHeight = 760;

    // The preview of a compiled strategy: its name and whether it was built again since the
    // last preview.
    using PreviewHandler = std::function<void(CStratsmithDlg&, const std::string& name, bool rebuilt)>;

    explicit CStratsmithDlg(std::string userId, ui::Wnd* parent = nullptr);
    ~CStratsmithDlg() override;

    std::intptr_t OnGeneratorCommand(std::intptr_t command, const QString& text);

    void SetWindowReady(std::function<void(ui::Hwnd)> ready) { windowReady_ = std::move(ready); }
    void SetPreviewHandler(PreviewHandler preview) { preview_ = std::move(preview); }

    generator::AutoCreatIndicator& Engine() { return engine_; }
    CDlgPolicyList& PolicyList() { return *policyList_; }
    CDlgFuncParam& FuncParam() { return *funcParam_; }
    CDlgSetPolicyCondition& SetCondition() { return *setCondition_; }
    CDlgPreviewCondition& PreviewCondition() { return *previewCondition_; }
    CDlgPolicyInfo& PolicyInfo() { return *policyInfo_; }
    const QString& OpenName() const { return openName_; }
    const QString& CurrentIndicator() const { return currentIndicator_; }
    // The five pane rectangles of a client of that size.
    static std::vector<QRect> PaneRects(int width, int height);

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnDestroy() override;

private:
    std::intptr_t NewPolicy();
    std::intptr_t OpenPolicy(const QString& itemText);
    std::intptr_t DeletePolicy(const QString& itemText);
    std::intptr_t ChooseIndicator(const QString& text);
    std::intptr_t AddConditions(int command);
    std::intptr_t Save();
    std::intptr_t SaveAndCompile();
    std::intptr_t Preview();
    std::intptr_t Backtest();
    std::intptr_t Records();
    std::intptr_t SetPassword();

    // The panes into a record, stored by the engine; false (with the message) when lots or
    // slippage are out of range or the store refused.
    bool SavePanes();
    void ShowRecord(const generator::ModalOptionInfo& record);
    void LoadRecord(const generator::ModalOptionInfo& record);
    void ShowDefaults(const QString& name);
    void UpdateTitle(const QString& name);
    void ClearTitleName();
    void RefreshCommon();
    // Adds one condition to group `group` (and to the close group that follows it): the key
    // shown, when the engine took it.
    void AddCondition(const char* group, const std::string& call, const std::string& condition);

    std::string userId_;
    generator::AutoCreatIndicator engine_;
    std::vector<FormulaCategory> catalogue_;
    std::unique_ptr<CDlgPolicyList> policyList_;
    std::unique_ptr<CDlgFuncParam> funcParam_;
    std::unique_ptr<CDlgSetPolicyCondition> setCondition_;
    std::unique_ptr<CDlgPreviewCondition> previewCondition_;
    std::unique_ptr<CDlgPolicyInfo> policyInfo_;
    QString openName_;
    QString currentIndicator_;
    CDlgFuncParam::Params params_;
    std::string passwordHash_; // the stored hash of the open strategy's password
    bool rebuilt_ = false;
    std::function<void(ui::Hwnd)> windowReady_;
    PreviewHandler preview_;
};
