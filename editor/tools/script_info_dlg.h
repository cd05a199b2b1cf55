#pragma once

#include <functional>
#include <string>

#include "ui/dialog.h"

// The script information page (327) of the strategy information pane: name, position, author,
// telephone and description of the active script, saved into the catalogue; and the button
// that sets the script's view password.
class CDlgScriptInfo : public ui::Dialog {
public:
    static constexpr int kIdd = 327;
    static constexpr int kIdName = 1012;
    static constexpr int kIdKind = 1014;
    static constexpr int kIdDisplay = 1013;
    static constexpr int kIdAuthor = 1016;
    static constexpr int kIdPhone = 1018;
    static constexpr int kIdDescription = 1017;
    static constexpr int kIdSave = 1019;
    static constexpr int kIdPassword = 1011;

    explicit CDlgScriptInfo(ui::Wnd* parent = nullptr);

    void ShowScript(const std::wstring& displayName);
    void ClearFields();
    void SaveFields();

    // "设置查看密码": the active document's password command.
    std::function<void()> onSetPassword;

protected:
    bool OnInitDialog() override;

private:
    void EnableFields(bool enable);
};
