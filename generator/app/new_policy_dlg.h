#pragma once

#include <QString>

#include "ui/dialog.h"

// Whether a name may serve as a script and class name: not empty, not beginning with a decimal
// digit, and only letters, digits, "_" and characters above code 128.
bool Fun_IsValidName(const QString& name);

// "新建策略": asks for the name of a new strategy and ends with OK only for a valid name.
class CDlgNewPolicy : public ui::Dialog {
public:
    static constexpr int kIdd = 135;
    static constexpr int kIdName = 1033;

    explicit CDlgNewPolicy(ui::Wnd* parent = nullptr);
    const QString& GetName() const { return name_; }

protected:
    void OnOK() override;

private:
    QString name_;
};
