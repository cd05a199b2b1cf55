#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "generator/app/policy_controls.h"
#include "ui/dialog.h"

// The pane "策略条件预览": the four condition lists and the two boxes that make a close list
// follow an open list ("和开空条件一致": close long follows open short; "和开多条件一致": close short
// follows open long). A followed list is locked and takes every entry its source gets.
class CDlgPreviewCondition : public ui::Dialog {
public:
    static constexpr int kIdd = 132;
    static constexpr int kIdCloseShort = 1032;
    static constexpr int kIdCloseLong = 1033;
    static constexpr int kIdOpenShort = 1034;
    static constexpr int kIdOpenLong = 1035;
    static constexpr int kIdCloseLongSame = 1009;
    static constexpr int kIdCloseShortSame = 1010;

    CDlgPreviewCondition(ui::Wnd* parent, ui::Wnd* target);
    ~CDlgPreviewCondition() override;

    void AddOpenLong(const QString& text);
    void AddCloseLong(const QString& text);
    void AddOpenShort(const QString& text);
    void AddCloseShort(const QString& text);
    void SetCloseLongSame(bool same);
    bool GetCloseLongSame() const;
    void SetCloseShortSame(bool same);
    bool GetCloseShortSame() const;
    // Each list's own "删除所有", which tells the window.
    void ClearAllLists();

    CListCtrlPopupMenu& OpenLong() { return openLong_; }
    CListCtrlPopupMenu& CloseLong() { return closeLong_; }
    CListCtrlPopupMenu& OpenShort() { return openShort_; }
    CListCtrlPopupMenu& CloseShort() { return closeShort_; }
    // Told the close list's kind and its entries once it follows an open list.
    void SetFollowHandler(std::function<void(const QString& kind, const QStringList& entries)> handler) {
        onFollow_ = std::move(handler);
    }
    // The handler of a tick of one of the two boxes (as the click runs it).
    void OnSameChecked(int boxId);

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The close list that follows, the open list it follows and the question of the box.
    struct Follow {
        CListCtrlPopupMenu* target;
        CListCtrlPopupMenu* source;
        const char16_t* question;
    };
    Follow FollowOf(int boxId);

    ui::Wnd* target_;
    CListCtrlPopupMenu openLong_, closeLong_, openShort_, closeShort_;
    std::function<void(const QString&, const QStringList&)> onFollow_;
};
