#pragma once

#include "ui/dialog.h"

// "行情设置": the display options of quotes and charts in config/SettingQuotation.json, written
// by the page's save button.
class CDlgSettingQuotations : public ui::Dialog {
public:
    static constexpr int kIdd = 231;
    enum : int { kIdSave = 1007, kIdUpDown = 1008, kIdF8Cycles = 274 };
    static constexpr int kComboKeys = 21; // keys 0-20
    static constexpr int kEditKeys = 3;   // keys 21-23
    static constexpr int kCheckKeys = 18; // keys 24-41

    explicit CDlgSettingQuotations(ui::Wnd* parent);
    // The control of key n of the file.
    static int ControlOfKey(int key);

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnSave();
};
