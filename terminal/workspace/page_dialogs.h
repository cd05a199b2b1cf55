#pragma once

// The two page dialogs of the container: the page manager (bookmark, reorder, rename, delete)
// and the picker of the ten templates of a new page.

#include <QPixmap>
#include <memory>
#include <vector>

#include "ui/dialog.h"

class CZEPWnd;
namespace ui {
class ListBox;
}

class CSaveAlterPageDlg : public ui::Dialog {
public:
    enum : int {
        kIdd = 4600,
        kIdName = 4602,
        kIdAllHeading = 4603,
        kIdAll = 4604,
        kIdShownHeading = 4605,
        kIdShown = 4606,
        kIdAdd = 4607,
        kIdRemove = 4608,
        kIdUp = 4609,
        kIdDown = 4610,
        kIdRename = 4611,
        kIdDelete = 4612,
        kIdSaveName = 4613,
        kIdQuit = 4614,
    };

    CSaveAlterPageDlg(CZEPWnd& container, ui::Wnd* parent = nullptr);
    ~CSaveAlterPageDlg() override; // writes the page list

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    ui::ListBox* All() const;
    ui::ListBox* Shown() const;
    void AddShown();
    void RemoveShown();
    void Move(int step);
    void StartRename();
    void Delete();
    void SaveName();
    void Warn(const char16_t* text);

    CZEPWnd& container_;
    bool renaming_ = false;
};

class CTemplateDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 295;
    static constexpr int kFirstButton = 10000;

    CTemplateDlg(CZEPWnd& container, ui::Wnd* parent = nullptr);
    // The 57 x 40 picture of a template's panes.
    static QPixmap TemplatePicture(int templateNo);

protected:
    bool OnInitDialog() override;

private:
    CZEPWnd& container_;
    std::vector<std::unique_ptr<ui::Wnd>> buttons_;
};
