#pragma once

#include <QString>

#include "ui/dialog.h"

// The script password dialogs: entry (312) to open a protected script or give one its first
// password, and change (314) to change or remove it. They check lengths only; comparing with
// the stored password is the caller's work.

// A script file keeps at most 30 bytes of GBK password.
bool Script_PasswordFits(const QString& password);

class PasswordDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 312;
    static constexpr int kIdPassword = 1000;

    explicit PasswordDlg(ui::Wnd* parent = nullptr);

    // Shown after the caption as "密码----<suffix>".
    void SetTitleSuffix(const QString& suffix) { suffix_ = suffix; }
    QString GetPassword() const { return password_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString suffix_;
    QString password_;
};

class ChangePasswordDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 314;
    static constexpr int kIdOldPassword = 1002;
    static constexpr int kIdNewPassword = 1004;

    explicit ChangePasswordDlg(ui::Wnd* parent = nullptr);

    // Replaces the caption; without one the template's "修改密码" stays.
    void SetCaption(const QString& caption) { caption_ = caption; }
    QString GetOldPassword() const { return oldPassword_; }
    // Empty: the password is to be removed.
    QString GetNewPassword() const { return newPassword_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString caption_;
    QString oldPassword_;
    QString newPassword_;
};
