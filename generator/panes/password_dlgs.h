#pragma once

#include <QString>
#include <functional>

#include "ui/dialog.h"

// "设置密码" / "修改密码": the password typed twice; two empty entries remove it.
class CDlgPwdSetting : public ui::Dialog {
public:
    static constexpr int kIdd = 7621;
    static constexpr int kIdSecond = 1033;
    static constexpr int kIdFirst = 1034;

    explicit CDlgPwdSetting(ui::Wnd* parent = nullptr);
    void SetPassword(const QString& password) { password_ = password; }
    const QString& GetPassword() const { return password_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString password_;
};

// "密码验证": the password of a protected strategy before it opens; any number of tries.
class CDlgVerifyPassword : public ui::Dialog {
public:
    static constexpr int kIdd = 7601;
    static constexpr int kIdPassword = 1033;

    explicit CDlgVerifyPassword(ui::Wnd* parent = nullptr);
    // Whether a typed text is the strategy's password; the dialog ends with OK only then.
    void SetChecker(std::function<bool(const QString&)> matches) { matches_ = std::move(matches); }

protected:
    void OnOK() override;

private:
    std::function<bool(const QString&)> matches_;
};
