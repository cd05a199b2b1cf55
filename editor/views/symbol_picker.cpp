/*
 * Draws a popup symbol picker and reports the image the user clicks to its owner. CreatePicker
 * builds the fixed background and the caption rectangles, and LoadFolder then reads the images and
 * renders the first page. Three surfaces are layered: the background, the current page with its
 * thumbnails, and the display, which adds captions, the hover frame and the preview. Anything
 * transient is drawn on the display and erased by copying the same area back from the page
 * surface. Mouse moves set the hover state, the timers act on that state, and a button release
 * picks an image or turns the page.
 */
#include "editor/views/symbol_picker.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/tracking_tip.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimerAnimation = 101;
constexpr int kTimerTipDelay = 102;
constexpr int kTimerTipLife = 103;
constexpr int kTipDelayMs = 800;
constexpr int kTipLifeMs = 4000;
// Lower bound for each frame's delay, so a file that reports 0 ms cannot make the animation timer
// fire continuously.
constexpr int kMinFrameDelayMs = 160;
// Leave tracking only: the hover itself is never used.
constexpr int kNoHoverMs = 24 * 3600 * 1000;

const QColor kBackground(233, 246, 254);
const QColor kBorder(137, 184, 228);
const QColor kGridLine(223, 230, 246);
const QColor kCaption(11, 99, 181);
const QColor kFrame(0, 0, 255);

// The literal 180 is repeated in BuildBackground and HitTest, so a change of cell size or column
// count has to be carried into all of them.
const QRect kGrid(CEmotionWnd::kLeft, CEmotionWnd::kTop, 180, 180);
const QRect kLeftBox(QPoint(9, 25), QPoint(97, 113));    // (9,25)-(98,114), right and bottom excluded
const QRect kRightBox(QPoint(99, 25), QPoint(187, 113)); // (99,25)-(188,114)

void FrameRect(QPainter& dc, const QRect& rect) {
    ui::Gdi_Frame(dc, rect, kFrame);
}

} // namespace

CEmotionWnd::CEmotionWnd() = default;

// The tip is shown through free functions rather than owned by this window, so it has to be taken
// down explicitly here.
CEmotionWnd::~CEmotionWnd() {
    HideTip();
}

// Must succeed before LoadFolder, because rendering needs the surfaces and caption rectangles made
// here. The owner is kept as a raw pointer and used when an image is picked; with a null owner the
// picker still works but reports nothing.
bool CEmotionWnd::CreatePicker(ui::Wnd* owner, int id) {
    owner_ = owner;
    id_ = id;
    font_ = ui::Font_FromLogFont(ui::Font_LogFont(12, u"宋体"_s));
    if (!Create(u"EmotionWnd"_s, ui::WS_POPUP, QRect(0, 0, kWidth, kHeight), nullptr)) return false;
    SetFrameless(true);
    SetToolWindow(true);
    SetStaysOnTop(true);
    SetOwnerPaint(true);
    SetOpaquePaint(true);
    BuildBackground();
    // QImage copies share their pixels until one is painted on, so these two become separate
    // surfaces at the first drawing.
    display_ = background_;
    pageSurface_ = background_;
    ShowWindow(ui::SW_HIDE);
    return true;
}

void CEmotionWnd::BuildBackground() {
    background_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
    QPainter dc(&background_);
    dc.fillRect(background_.rect(), kBackground);
    ui::Gdi_Frame(dc, background_.rect(), kBorder);
    dc.fillRect(kGrid, Qt::white);
    dc.setPen(kGridLine);
    for (int i = 0; i <= kColumns; ++i) {
        ui::Gdi_Line(dc, kLeft, kTop + i * kCell, kLeft + 180, kTop + i * kCell);
        ui::Gdi_Line(dc, kLeft + i * kCell, kTop, kLeft + i * kCell, kTop + 180);
    }
    dc.setFont(font_);
    dc.setPen(kCaption);
    ui::Gdi_DrawText(dc, QRect(0, 0, kWidth, kTop), u"<<< 在这里选择符号 >>>"_s,
                     ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);

    // The captions are laid out from right to left using the size of one full-width character.
    // With a 12 by 12 character, custom_ covers x 126 to 187, next_ 84 to 121, prev_ 44 to 81 and
    // indicator_ 4 to 41. Each rectangle is 2 pixels larger than its text both ways, which leaves
    // room for the one-pixel shift of a pressed caption.
    const QSize a = ui::Gdi_TextExtent(font_, u"阿"_s);
    const int w = a.width(), h = a.height();
    const int top = kHeight - 16 - h / 2 - 1;
    custom_ = QRect(QPoint(188 - 5 * w - 2, top), QPoint(188 - 1, top + h + 2 - 1));
    const int nextRight = custom_.left() - 4;
    next_ = QRect(QPoint(nextRight - 3 * w - 2, top), QPoint(nextRight - 1, top + h + 2 - 1));
    prev_ = next_.translated(-(3 * w + 4), 0);
    indicator_ = next_.translated(-(6 * w + 8), 0);
}

// Loads the folder's images in name order, after those already held when `keep` is true, and
// returns the total held. Either way the picker goes back to the first page. With no images the
// page count is 0 and the indicator reads [1/0].
int CEmotionWnd::LoadFolder(const QString& folder, bool keep) {
    if (!keep) images_.clear();
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u"*.bmp"_s}, QDir::Files, QDir::Name)) {
        auto info = std::make_unique<CEmotionInfo>();
        const QString path = dir.filePath(name);
        info->address = (u"file://"_s + path).toStdWString();
        QImageReader reader(path);
        // The format is taken from the file's content, so an animated image stored under a .bmp
        // name still loads with all its frames.
        reader.setDecideFormatFromContent(true);
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
            info->frames.push_back(frame);
            info->delays.push_back(std::max(reader.nextImageDelay(), kMinFrameDelayMs));
            // Without animation support there is a single picture to take, so the loop stops
            // instead of reading again.
            if (!reader.supportsAnimation()) break;
        }
        // A file that cannot be decoded is still added, with no frames. It occupies a cell, which
        // is why the drawing code checks for empty frames.
        images_.push_back(std::move(info));
    }
    pageCount_ = (ImageCount() + kPerPage - 1) / kPerPage;
    page_ = 0;
    RenderPage();
    // RenderPage copies only the grid to the display, so the captions are drawn separately. Kind 4
    // falls into DrawCaption's default case, the page indicator.
    for (int kind : {4, static_cast<int>(kPlacePrevPage), static_cast<int>(kPlaceNextPage),
                     static_cast<int>(kPlaceCustom)})
        DrawCaption(kind, false);
    return ImageCount();
}

void CEmotionWnd::Toggle(int x, int y) {
    if (IsWindowVisible()) {
        ShowWindow(ui::SW_HIDE);
        return;
    }
    // The popup opens 10 pixels right of and below the given point. If that would pass the right
    // screen edge, it is placed 4 pixels inside that edge instead; only the horizontal position is
    // adjusted.
    const int screenWidth = ui::GetSystemMetrics(ui::SM_CXSCREEN);
    const int left = x + kWidth + 10 > screenWidth ? screenWidth - kWidth - 4 : x + 10;
    MoveWindow(left, y + 10, kWidth, kHeight);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(ui::SW_SHOWNOACTIVATE);
}

// Shrinks an image to leave a 4-pixel allowance in the box and never enlarges it. For an 88 by 88
// box the limit is 84: a 168 by 100 image gets scale 0.5 and becomes 85 by 51, the 1 added after
// truncation keeping both sides above zero.
QSize CEmotionWnd::FitImage(const QSize& image, int boxWidth, int boxHeight) {
    if (image.width() > boxWidth - 4 || image.height() > boxHeight - 4) {
        const double scale = std::min(static_cast<double>(boxWidth - 4) / image.width(),
                                      static_cast<double>(boxHeight - 4) / image.height());
        return QSize(static_cast<int>(image.width() * scale) + 1,
                     static_cast<int>(image.height() * scale) + 1);
    }
    return image;
}

// Takes an index into the whole image list and reduces it to a place on its page. The rectangle
// lies between the grid lines, so framing a cell does not paint over them.
QRect CEmotionWnd::CellRect(int index) {
    const int column = (index % kPerPage) % kColumns, row = (index % kPerPage) / kColumns;
    return QRect(QPoint(column * kCell + kLeft + 1, row * kCell + kTop + 1),
                 QPoint(column * kCell + kLeft + kCell - 1, row * kCell + kTop + kCell - 1));
}

// Column 4 is the only one that depends on where the pointer came from: moving from column 3 to 4
// gives the left side, while moving to another row within column 4 gives the right.
PreviewSide CEmotionWnd::PreviewSideFor(int column, int previousColumn) {
    if (column < 0) return kPreviewNone;
    if (column <= 3) return kPreviewRight;
    if (column == 4) return previousColumn == 4 ? kPreviewRight : kPreviewLeft;
    return kPreviewLeft;
}

QRect CEmotionWnd::ButtonRect(SymbolPlace place) const {
    switch (place) {
    case kPlacePrevPage:
        return prev_;
    case kPlaceNextPage:
        return next_;
    case kPlaceCustom:
        return custom_;
    default:
        return {};
    }
}

QRect CEmotionWnd::PreviewBox(PreviewSide side) const {
    return side == kPreviewLeft ? kLeftBox : side == kPreviewRight ? kRightBox : QRect();
}

// On an image, `index` counts through all pages and `column` is its grid column; in every other
// case both are -1. Cells after the last image count as nothing, so a returned index is valid for
// images_.
SymbolPlace CEmotionWnd::HitTest(const QPoint& point, int& index, int& column) const {
    index = column = -1;
    for (SymbolPlace place : {kPlacePrevPage, kPlaceNextPage, kPlaceCustom})
        if (ButtonRect(place).contains(point)) return place;
    if (point.x() < kLeft || point.x() >= kLeft + 180 || point.y() < kTop || point.y() >= kTop + 180)
        return kPlaceNone;
    const int col = (point.x() - kLeft) / kCell;
    const int at = page_ * kPerPage + ((point.y() - kTop) / kCell) * kColumns + col;
    if (at >= ImageCount()) return kPlaceNone;
    index = at;
    column = col;
    return kPlaceImage;
}

void CEmotionWnd::RenderPage() {
    // Clearing the hover state also disarms pending timers, since OnTimer does nothing with an
    // image while hovered_ is negative. That matters when LoadFolder has just replaced the list.
    hovered_ = hoveredColumn_ = -1;
    hoveredKind_ = kPlaceNone;
    preview_ = kPreviewNone;
    framed_ = QRect();
    pageSurface_ = background_;
    {
        QPainter dc(&pageSurface_);
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        const int first = page_ * kPerPage;
        for (int i = first; i < std::min(first + kPerPage, ImageCount()); ++i) {
            if (images_[static_cast<std::size_t>(i)]->frames.empty()) continue;
            const QImage& image = images_[static_cast<std::size_t>(i)]->frames.front();
            const QSize fitted = FitImage(image.size(), kCell, kCell);
            const int column = (i - first) % kColumns, row = (i - first) / kColumns;
            dc.drawImage(QRect(QPoint(column * kCell + kLeft + (31 - fitted.width()) / 2,
                                      row * kCell + kTop + (31 - fitted.height()) / 2),
                               fitted),
                         image);
        }
    }
    // The inner scope has ended the painter on pageSurface_ before that surface is read here.
    // Copying just the grid leaves the captions on the display intact.
    QPainter dc(&display_);
    dc.drawImage(kGrid, pageSurface_, kGrid);
}

void CEmotionWnd::Restore(const QRect& area) {
    if (area.isEmpty()) return;
    QPainter dc(&display_);
    dc.drawImage(area, pageSurface_, area);
}

void CEmotionWnd::DrawCaption(int kind, bool pressed) {
    QRect rect;
    QString text;
    switch (kind) {
    case kPlacePrevPage:
        rect = prev_, text = u"上一页"_s;
        break;
    case kPlaceNextPage:
        rect = next_, text = u"下一页"_s;
        break;
    case kPlaceCustom:
        rect = custom_, text = u"自定义表情"_s;
        break;
    default:
        rect = indicator_, text = u"[%1/%2]"_s.arg(page_ + 1).arg(pageCount_);
        break;
    }
    // Erases the previous text first; otherwise the normal and the shifted pressed caption would
    // overlap.
    Restore(rect);
    QPainter dc(&display_);
    dc.setFont(font_);
    dc.setPen(kCaption);
    ui::Gdi_TextOut(dc, rect.left() + (pressed ? 1 : 0), rect.top() + (pressed ? 1 : 0), text);
}

void CEmotionWnd::DrawPreview(const QRect& box, const CEmotionInfo& image, int frame) {
    if (frame < 0 || frame >= static_cast<int>(image.frames.size())) return;
    const QImage& picture = image.frames[static_cast<std::size_t>(frame)];
    QPainter dc(&display_);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.fillRect(box, Qt::white);
    FrameRect(dc, box);
    // The boxes are 89 pixels wide by QRect's inclusive corners, so the fit uses 88. An 85 by 51
    // result is then placed (88 - 85 + 1) / 2 = 2 pixels from the left and 19 from the top.
    const QSize fitted = FitImage(picture.size(), box.width() - 1, box.height() - 1);
    dc.drawImage(QRect(QPoint(box.left() + (box.width() - 1 - fitted.width() + 1) / 2,
                              box.top() + (box.height() - 1 - fitted.height() + 1) / 2),
                       fitted),
                 picture);
}

bool CEmotionWnd::OnMouseMove(const ui::MouseEvent& e) {
    int index = -1, column = -1;
    const SymbolPlace kind = HitTest(e.point, index, column);
    // Redraws only when the target changes, so movement within one cell neither restarts the
    // animation nor hides the tip.
    if (kind != hoveredKind_ || index != hovered_) {
        KillTimer(kTimerTipLife);
        HideTip();
        Restore(framed_);
        const QRect cell = kind == kPlaceImage ? CellRect(index) : QRect();
        if (!cell.isEmpty()) {
            QPainter dc(&display_);
            FrameRect(dc, cell);
        }
        // Needs the previous column, so it has to run before hoveredColumn_ is overwritten below.
        const PreviewSide side = kind == kPlaceImage ? PreviewSideFor(column, hoveredColumn_) : kPreviewNone;
        if (preview_ != kPreviewNone && side != preview_) Restore(PreviewBox(preview_));
        KillTimer(kTimerAnimation);
        if (side != kPreviewNone) {
            const CEmotionInfo& image = *images_[static_cast<std::size_t>(index)];
            frame_ = 0;
            DrawPreview(PreviewBox(side), image, 0);
            if (image.frames.size() > 1) SetTimer(kTimerAnimation, image.delays.front());
        }
        framed_ = cell;
        hoveredKind_ = kind;
        hovered_ = index;
        hoveredColumn_ = column;
        preview_ = side;
        if (kind == kPlaceImage) SetTimer(kTimerTipDelay, kTipDelayMs);
        Invalidate();
    }
    // Requested on every move so that OnMouseLeave is delivered when the pointer goes away.
    TrackMouseHover(kNoHoverMs);
    return true;
}

void CEmotionWnd::OnTimer(int id) {
    // Makes each timer one-shot; the animation sets itself again below with the delay of the frame
    // just drawn. With delays of 160 and 500 ms, frame 0 stays for 160 ms, frame 1 for 500 ms, and
    // then frame 0 returns.
    KillTimer(id);
    if (hovered_ < 0 || hoveredKind_ != kPlaceImage) {
        if (id == kTimerTipLife) HideTip();
        return;
    }
    const CEmotionInfo& image = *images_[static_cast<std::size_t>(hovered_)];
    if (id == kTimerAnimation && !image.frames.empty()) {
        frame_ = (frame_ + 1) % static_cast<int>(image.frames.size());
        DrawPreview(PreviewBox(preview_), image, frame_);
        Invalidate();
        SetTimer(kTimerAnimation, image.delays[static_cast<std::size_t>(frame_)]);
    } else if (id == kTimerTipDelay) {
        SetTimer(kTimerTipLife, kTipLifeMs);
        const QRect window = GetWindowRect();
        ui::TrackingTip_Show(QPoint(window.left() + framed_.left() + 8, window.top() + framed_.bottom() + 16),
                             QString::fromStdWString(image.address) +
                                 u"\r\nFrameCount = %1"_s.arg(static_cast<long>(image.frames.size())));
    } else if (id == kTimerTipLife) {
        HideTip();
    }
}

void CEmotionWnd::OnMouseLeave() {
    // With no image hovered, OnMouseMove has already removed the frame, preview and tip.
    if (hovered_ < 0) return;
    KillTimer(kTimerTipDelay);
    KillTimer(kTimerTipLife);
    KillTimer(kTimerAnimation);
    HideTip();
    Restore(framed_);
    Restore(PreviewBox(preview_));
    hovered_ = hoveredColumn_ = -1;
    hoveredKind_ = kPlaceNone;
    preview_ = kPreviewNone;
    framed_ = QRect();
    Invalidate();
}

bool CEmotionWnd::OnLButtonDown(const ui::MouseEvent& e) {
    // Capture brings the release to this window even when the pointer has left it, so a pressed
    // caption can be drawn normal again.
    SetCapture();
    int index = -1, column = -1;
    pressedKind_ = HitTest(e.point, index, column);
    hovered_ = index;
    if (pressedKind_ == kPlacePrevPage || pressedKind_ == kPlaceNextPage || pressedKind_ == kPlaceCustom) {
        DrawCaption(pressedKind_, true);
        Invalidate();
    }
    return true;
}

bool CEmotionWnd::OnLButtonUp(const ui::MouseEvent& e) {
    ReleaseCapture();
    int index = -1, column = -1;
    const SymbolPlace kind = HitTest(e.point, index, column);
    const SymbolPlace pressed = pressedKind_;
    pressedKind_ = kPlaceNone;
    // hovered_ holds what OnLButtonDown or a later OnMouseMove left there, and the release must
    // hit that same image.
    if (pressed == kPlaceImage && kind == kPlaceImage && index == hovered_ && index >= 0) {
        const CEmotionInfo& image = *images_[static_cast<std::size_t>(index)];
        SymbolPickNotify pick{GetSafeHwnd(), id_, image.address,
                              image.address.substr(image.address.rfind(L'/') + 1)};
        HideTip();
        // The picker is hidden before the owner is told, so the owner's handler runs with the
        // popup already gone.
        ShowWindow(ui::SW_HIDE);
        if (owner_ != nullptr) owner_->OnNotify(id_, kSymbolPicked.code, ui::Payload(pick));
        return true;
    }
    if (pressed == kPlacePrevPage || pressed == kPlaceNextPage || pressed == kPlaceCustom) {
        bool changed = false;
        // A page turns only when the release lands on the caption that was pressed, and the bounds
        // keep page_ within the existing pages.
        if (kind == pressed && pressed == kPlacePrevPage && page_ > 0) --page_, changed = true;
        if (kind == pressed && pressed == kPlaceNextPage && page_ + 1 < pageCount_) ++page_, changed = true;
        DrawCaption(pressed, false);
        if (changed) {
            RenderPage();
            DrawCaption(4, false);
        }
        Invalidate();
    }
    return true;
}

void CEmotionWnd::OnKillFocus() {
    ShowWindow(ui::SW_HIDE);
}

// Toggle, a pick and the loss of focus all hide the window, so stopping the tip timers here keeps
// a tip from appearing over a hidden picker.
void CEmotionWnd::OnShowWindow(bool show) {
    if (show) return;
    KillTimer(kTimerTipDelay);
    KillTimer(kTimerTipLife);
    HideTip();
}

void CEmotionWnd::HideTip() {
    ui::TrackingTip_Hide();
}

// Only copies the finished display surface, so a visible change has to be drawn there first and
// followed by Invalidate.
void CEmotionWnd::OnPaint(QPainter& dc) {
    dc.drawImage(0, 0, display_);
}
