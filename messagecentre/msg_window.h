#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

#include "ui/wnd.h"

// One area of the popup: the close button, the link button, the title or the body.
struct MsgWindowArea {
    QString text;
    int index = 0;
    QRect rect;
};

// The popup of the message centre at the bottom-right corner of the work area: a caption line,
// a close button, a title, a body and a link button, drawn from bitmap 132 (the frame in its
// top-left 80 x 60 pixels, below it each button's normal, hovered and pressed images side by
// side). A click on the link button, the title or the body opens the link (http and https
// only, in the desktop's browser) and, with m_bCloseOnLink, closes the popup. It never closes
// by itself. Once its window is gone it calls `onGone` (posted), where the owner lets it go.
class CMsgWindow : public ui::Wnd {
public:
    static constexpr int kClose = 0;
    static constexpr int kLink = 1;
    static constexpr int kTitle = 2;
    static constexpr int kBody = 3;

    explicit CMsgWindow(std::function<void()> onGone = {});
    ~CMsgWindow() override;

    // False while this popup's window exists or when it cannot be made. The owner destroys the
    // popup with itself; the popup's window stays apart from the owner's.
    bool Create(ui::Wnd* owner);
    void ShowAtCorner();
    int SetBackground(const QImage& bitmap);
    bool Redraw();

    void SetTitle(const QString& text) { areas_[kTitle].text = text; }
    void SetBody(const QString& text) { areas_[kBody].text = text; }
    void SetLink(const QString& link) { link_ = link; }
    QString Title() const { return areas_[kTitle].text; }
    QString Body() const { return areas_[kBody].text; }
    const QString& Link() const { return link_; }
    const MsgWindowArea& Area(int index) const { return areas_[index]; }
    bool HasAreas() const { return areaCount_ > 0; }
    // 1 once the popup was asked to close.
    int Closing() const { return closing_; }

    bool m_bCloseOnLink = false;

protected:
    void OnPaint(QPainter& dc) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    void OnMouseLeave() override;
    bool OnClose() override;
    void OnDestroy() override;

private:
    int HitTest(const QPoint& point) const;
    bool Render();
    void OnClick(int area);

    std::function<void()> onGone_;
    QImage bitmap_;
    QImage back_;
    QFont font_;
    QFont bold_;
    int hovered_ = -1;
    int pressed_ = -1;
    QString link_;
    int closing_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_; // from the window's corner to the pointer
    std::array<MsgWindowArea, 4> areas_;
    int areaCount_ = 0;
};
