#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "ui/message.h"
#include "ui/wnd.h"

// The symbol picker of the editing view: the bitmaps of resource/graphBmp/ as thumbnails, 36 to
// a page, an animated preview of the one under the pointer, its address as a tip; a click
// hides the picker and tells the owner, which inserts the file name.

inline constexpr int kSymbolPickerId = 32790;

struct SymbolPickNotify {
    ui::Hwnd from = 0;
    int id = 0;
    std::wstring address;  // "file://" + the file's full path
    std::wstring fileName; // the part after the last "/"
};
// WM_NOTIFY to the owner, code 0.
inline constexpr ui::Notification<0, SymbolPickNotify> kSymbolPicked;

// One image of the picker: its frames (none when the file could not be read) and address.
struct CEmotionInfo {
    std::vector<QImage> frames;
    std::vector<int> delays; // per frame, in ms
    std::wstring address;
    virtual ~CEmotionInfo() = default;
};

// Places of the picker.
enum SymbolPlace : int {
    kPlaceNone = 0,
    kPlaceImage = 1,
    kPlacePrevPage = 2,
    kPlaceNextPage = 3,
    kPlaceCustom = 5
};
enum PreviewSide : int { kPreviewNone = 0, kPreviewLeft = 1, kPreviewRight = 2 };

class CEmotionWnd : public ui::Wnd {
public:
    static constexpr int kLeft = 8, kTop = 24, kCell = 30, kColumns = 6, kPerPage = 36;
    static constexpr int kWidth = 8 + 180 + 9, kHeight = 24 + 180 + 33;

    CEmotionWnd();
    ~CEmotionWnd() override;

    // Creates the hidden top-most popup; picks are reported to `owner` under `id`.
    bool CreatePicker(ui::Wnd* owner, int id);
    // Loads every "*.bmp" of the folder (a full path), freeing earlier images unless `keep`;
    // the number of images.
    int LoadFolder(const QString& folder, bool keep);
    // Hides a visible picker, or shows it at (x + 10, y + 10), kept on the screen.
    void Toggle(int x, int y);

    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return page_; }
    int ImageCount() const { return static_cast<int>(images_.size()); }
    PreviewSide Preview() const { return preview_; }
    const QImage& Display() const { return display_; }

    // The place under a client point: its kind, and for an image its index and column.
    SymbolPlace HitTest(const QPoint& point, int& index, int& column) const;
    // An image's size fitted into a box (shrunk to box - 4 when larger, keeping its shape).
    static QSize FitImage(const QSize& image, int boxWidth, int boxHeight);
    static QRect CellRect(int index);
    // The preview box side for a hovered column after the previously hovered one (-1 none).
    static PreviewSide PreviewSideFor(int column, int previousColumn);
    QRect ButtonRect(SymbolPlace place) const;

    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    void OnMouseLeave() override;
    void OnTimer(int id) override;
    void OnKillFocus() override;
    void OnShowWindow(bool show) override;

protected:
    void OnPaint(QPainter& dc) override;

private:
    void BuildBackground();
    void RenderPage();
    void DrawCaption(int kind, bool pressed);
    void DrawPreview(const QRect& box, const CEmotionInfo& image, int frame);
    void Restore(const QRect& area);
    void HideTip();
    QRect PreviewBox(PreviewSide side) const;

    ui::Wnd* owner_ = nullptr;
    int id_ = 0;
    QFont font_;
    QRect custom_, prev_, next_, indicator_;
    QImage display_, pageSurface_, background_;
    std::vector<std::unique_ptr<CEmotionInfo>> images_;
    int pageCount_ = 0;
    int page_ = 0;
    PreviewSide preview_ = kPreviewNone;
    SymbolPlace hoveredKind_ = kPlaceNone;
    SymbolPlace pressedKind_ = kPlaceNone;
    int hovered_ = -1;
    int hoveredColumn_ = -1;
    int frame_ = 0;
    QRect framed_;
};
