#pragma once

#include <QString>

#include "ui/dialog.h"

// The new-script name dialog (329): the name of a new indicator or strategy and where it is
// drawn. The kind radios are hidden, so the kind stays what the caller set (indicator).
class NameDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 329;
    static constexpr int kIdName = 1001;
    static constexpr int kIdFunction = 1005;
    static constexpr int kIdFormula = 1006;
    static constexpr int kIdStrategy = 1008;
    static constexpr int kIdDisplay = 1035;

    explicit NameDlg(ui::Wnd* parent = nullptr);

    // 0 indicator, 1 strategy; set before the run.
    void SetKindChoice(int choice) { kind_ = choice; }
    // 3 for the first choice, 4 for the second, -1 otherwise.
    int GetScriptType() const;
    QString GetName() const { return name_; }
    QString GetDisplayText() const { return display_; }

    // Letters, digits, "_" and characters above code 128; not empty, no digit first.
    static bool IsValidScriptName(const QString& name);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int kind_ = 0;
    QString name_;
    QString display_;
};
