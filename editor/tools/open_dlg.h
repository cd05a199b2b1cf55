#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ui/dialog.h"

class CDlgImportInfo;
namespace ui {
class ListCtrl;
}

// One page of the open-script dialog (316): the scripts in a list of name, type and compiled mark.
class ChildListDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 316;
    static constexpr int kIdList = 1009;

    explicit ChildListDlg(ui::Wnd* parent);

    // Inserts the row at the top; `fourth` is the row's sub_type on the user page (5: a user formula).
    void AddRow(const QString& name, int type, int compiled, int fourth);
    // Appends the texts of the first selected row; their number, 0 when none is selected.
    int GetSelectedRow(QStringList& texts) const;
    ui::ListCtrl& List() const;

    // A double click: the dialog's "打开".
    std::function<void()> onDoubleClick;

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
};

// The open-script dialog (315): the user's scripts and the system indicators on two pages. Mode 1
// opens the chosen script; mode 2 adds the chosen compiled indicator to the current script's
// imported indicators instead. A user script can be deleted.
class OpenDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 315;
    static constexpr int kIdTab = 1007;
    static constexpr int kIdDelete = 1013;
    static constexpr int kIdOpenChinese = 4;
    static constexpr int kModeOpen = 1;
    static constexpr int kModeImport = 2;

    // `importTarget`: the page that takes the indicators of the import mode.
    explicit OpenDlg(ui::Wnd* parent = nullptr, int mode = kModeOpen, CDlgImportInfo* importTarget = nullptr);
    ~OpenDlg() override;

    QString GetSelectedName() const;
    bool IsSelectedCompiled() const;
    ChildListDlg& Page(int index) const { return *pages_[index]; }
    void UpdateDisplay();
    void ShowTab(int index);
    void OnDelete();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool FillSelection();

    int mode_;
    CDlgImportInfo* importTarget_;
    std::unique_ptr<ChildListDlg> pages_[2];
    QStringList selection_;
};
