#pragma once

#include <QString>
#include <QStringList>

#include "ui/controls.h"
#include "ui/dialog.h"

// The pane "策略信息": the strategy's name, lots, slippage, the three trade settings as texts,
// the description and (hidden) the password of the open strategy; "密码设置" asks the main
// window (2029).
class CDlgPolicyInfo : public ui::Dialog {
public:
    static constexpr int kIdd = 133;
    static constexpr int kIdPassword = 1000;
    static constexpr int kIdName = 1033;
    static constexpr int kIdLots = 1034;
    static constexpr int kIdPriceType = 1035;
    static constexpr int kIdSlippage = 1036;
    static constexpr int kIdPromptType = 1037;
    static constexpr int kIdOpenJudgement = 1038;
    static constexpr int kIdContent = 1039;
    static constexpr int kIdPasswordText = 1040;
    static constexpr int kIdLotsSpin = 1041;
    static constexpr int kIdSlippageSpin = 1042;

    CDlgPolicyInfo(ui::Wnd* parent, ui::Wnd* target);
    ~CDlgPolicyInfo() override;

    // Adds the items (existing ones stay) and selects the first that begins with `select`; an
    // empty list changes nothing.
    void FillPriceTypes(const QStringList& items, const QString& select);
    void FillPromptTypes(const QStringList& items, const QString& select);
    void FillOpenJudgements(const QStringList& items, const QString& select);

    QString GetName() const { return GetDlgItemText(kIdName); }
    void SetName(const QString& text) { SetDlgItemText(kIdName, text); }
    QString GetLots() const { return GetDlgItemText(kIdLots); }
    void SetLots(int lots) { SetDlgItemInt(kIdLots, lots); }
    QString GetSlippage() const { return GetDlgItemText(kIdSlippage); }
    void SetSlippage(int ticks) { SetDlgItemInt(kIdSlippage, ticks); }
    QString GetContent() const { return GetDlgItemText(kIdContent); }
    void SetContent(const QString& text) { SetDlgItemText(kIdContent, text); }
    QString GetPasswordText() const { return GetDlgItemText(kIdPasswordText); }
    void SetPasswordText(const QString& text) { SetDlgItemText(kIdPasswordText, text); }
    // The selected item's text (empty for none); the set selects the first item beginning with
    // the text and keeps the selection for an empty text or no such item.
    QString GetPriceType() const { return Selected(kIdPriceType); }
    void SetPriceType(const QString& text) { Select(kIdPriceType, text); }
    QString GetPromptType() const { return Selected(kIdPromptType); }
    void SetPromptType(const QString& text) { Select(kIdPromptType, text); }
    QString GetOpenJudgement() const { return Selected(kIdOpenJudgement); }
    void SetOpenJudgement(const QString& text) { Select(kIdOpenJudgement, text); }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Fill(int id, const QStringList& items, const QString& select);
    QString Selected(int id) const;
    void Select(int id, const QString& text);

    ui::Wnd* target_;
};
