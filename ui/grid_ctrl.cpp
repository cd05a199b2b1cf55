/*
 * Runs a grid of cells on a QTableView. GridCtrl works in grid coordinates, which count the fixed
 * rows and columns, and keeps the cells in a GridModel. The view's headers show the first fixed
 * row and column, so RowOffset and ColOffset shift coordinates on the way to and from Qt. Setters
 * write to the model, which signals the change, and the view then asks back through CellData.
 * GridDelegate handles editing and cells that draw themselves, and the parent hears of focus moves
 * and edits through NotifyParent. In virtual mode, texts and styles can come from callbacks.
 */
#include "ui/grid_ctrl.h"

#include "ui/gdi.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace ui {

namespace detail {

// One cell's own settings. CLR_DEFAULT in bk or fg means that the cell has no colour of its own,
// and CellData then takes the grid's colour for fixed or ordinary cells.
struct GridCell {
    QString text;
    std::intptr_t data = 0;
    ColorRef bk = CLR_DEFAULT;
    ColorRef fg = CLR_DEFAULT;
    unsigned format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    bool readOnly = false;
    // When set, the type draws the cell and receives its clicks, and the cell can no longer be
    // edited as text. Several cells may share one type object.
    std::shared_ptr<GridCellType> type;
};

// The cells of a grid. The first fixed row and column are the view's headers, so the model's
// rows and columns start after them.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(GridCtrl& grid) : grid_(grid) {}

    // The shift is at most 1, as the view has a single header each way. With two fixed rows, row 0
    // is the header and row 1 is view row 0: it scrolls with the body, and IsFixed gives it the
    // fixed colours.
    int RowOffset() const { return fixedRows > 0 ? 1 : 0; }
    int ColOffset() const { return fixedCols > 0 ? 1 : 0; }
    bool IsCell(int row, int col) const { return row >= 0 && row < rows && col >= 0 && col < cols; }
    bool IsFixed(int row, int col) const { return row < fixedRows || col < fixedCols; }
    // A cell shown by a header has no index: with a fixed row, row 0 becomes -1 and the index is
    // invalid, as it is past the end. Callers test isValid() to leave out both cases.
    QModelIndex IndexOf(int row, int col) const { return index(row - RowOffset(), col - ColOffset()); }

    // Virtual mode without a callback still shows the stored text.
    QString Text(int row, int col) const {
        if (!IsCell(row, col)) return {};
        if (virtualMode && callback) return callback(row, col);
        return cells[row][col].text;
    }

    // Cells inside both the old and the new shape keep their contents. The fixed counts are cut to
    // fit, so a grid shrunk to 0 rows loses its fixed rows too. The reset makes the view drop its
    // selection and current cell.
    void Reshape(int newRows, int newCols) {
        beginResetModel();
        rows = std::max(0, newRows);
        cols = std::max(0, newCols);
        fixedRows = std::min(fixedRows, rows);
        fixedCols = std::min(fixedCols, cols);
        cells.resize(rows);
        for (auto& row : cells)
            row.resize(cols);
        endResetModel();
    }

    // Tells the view that a cell changed, whether it is a header or a body cell.
    void CellChanged(int row, int col) {
        if (row == 0 && fixedRows > 0) {
            // The corner is a button that belongs to neither header, so no model signal reaches it
            // and it is repainted directly.
            if (col == 0 && fixedCols > 0 && grid_.view_ != nullptr)
                if (auto* corner = grid_.view_->findChild<QAbstractButton*>()) corner->update();
            if (col >= ColOffset())
                Q_EMIT headerDataChanged(Qt::Horizontal, col - ColOffset(), col - ColOffset());
            return;
        }
        if (col == 0 && fixedCols > 0) {
            // Only the row's section is painted again: the header-data signal would have the
            // table laid out and painted whole for every changed row heading.
            if (QTableView* view = grid_.view_) {
                QHeaderView* header = view->verticalHeader();
                const int section = row - RowOffset();
                header->viewport()->update(0, header->sectionViewportPosition(section),
                                           header->viewport()->width(), header->sectionSize(section));
            }
            return;
        }
        const QModelIndex at = IndexOf(row, col);
        Q_EMIT dataChanged(at, at);
    }

    // The position must lie between RowOffset() and rows, which InsertRow ensures. Qt has to be
    // told before the storage changes, and in view coordinates: with one fixed row, grid row 1 is
    // announced as view row 0. The heading goes into column 0, whether that column is fixed or
    // not.
    void InsertRowAt(int at, const QString& heading) {
        const int modelRow = at - RowOffset();
        beginInsertRows({}, modelRow, modelRow);
        cells.insert(cells.begin() + at, std::vector<GridCell>(cols));
        ++rows;
        if (cols > 0) cells[at][0].text = heading;
        endInsertRows();
    }

    // Needs an existing row other than the header, which DeleteRow checks. With two rows, both
    // fixed, removing row 1 leaves one fixed row.
    void RemoveRowAt(int row) {
        const int modelRow = row - RowOffset();
        beginRemoveRows({}, modelRow, modelRow);
        cells.erase(cells.begin() + row);
        --rows;
        fixedRows = std::min(fixedRows, rows);
        endRemoveRows();
    }

    // The headers need signals of their own, as dataChanged covers body cells only. The checks
    // keep an empty grid from sending ranges that end at -1.
    void AllChanged() {
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0) Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(0, rows - RowOffset());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(0, cols - ColOffset());
    }

    // Answers for body cells, headers and the corner alike, in grid coordinates. A colour is
    // looked for in the style, then the cell, then the grid: a fixed cell with CLR_DEFAULT in both
    // the style and itself gets fixedBk as its background.
    QVariant CellData(int row, int col, int role) const {
        if (!IsCell(row, col)) return {};
        const GridCell& cell = cells[row][col];
        const bool fixed = IsFixed(row, col);
        // Text requests do not need the style, so they skip the callback. Other roles each call it
        // again, so one repaint can call it several times for a cell.
        const bool styled = virtualMode && styleCallback && role != Qt::DisplayRole && role != Qt::EditRole;
        const GridCtrl::CellStyle style = styled ? styleCallback(row, col) : GridCtrl::CellStyle{};
        const auto own = [&](bool foreground) {
            const ColorRef given = foreground ? style.fg : style.bk;
            return given != CLR_DEFAULT ? given : foreground ? cell.fg : cell.bk;
        };
        const unsigned format = styled ? style.format : cell.format;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return Text(row, col);
        case Qt::BackgroundRole: {
            const ColorRef c = own(false);
            return QBrush(Color_FromRef(c != CLR_DEFAULT ? c : fixed ? fixedBk : bk));
        }
        case Qt::ForegroundRole: {
            const ColorRef c = own(true);
            return QBrush(Color_FromRef(c != CLR_DEFAULT ? c : fixed ? fixedText : text));
        }
        case Qt::TextAlignmentRole: {
            // DT_LEFT has no bit of its own, so left is what remains when neither DT_CENTER nor
            // DT_RIGHT is set. The vertical flags are not read here.
            Qt::Alignment align = Qt::AlignVCenter;
            align |= (format & DT_CENTER) != 0  ? Qt::AlignHCenter
                     : (format & DT_RIGHT) != 0 ? Qt::AlignRight
                                                : Qt::AlignLeft;
            return QVariant::fromValue(align);
        }
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex& at, int role) const override {
        return CellData(at.row() + RowOffset(), at.column() + ColOffset(), role);
    }

    // Without a fixed row the horizontal header would repeat row 0 of the body, but ShowHeaders
    // hides it then. The same goes for the vertical header without a fixed column.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal) return CellData(0, section + ColOffset(), role);
        return CellData(section + RowOffset(), 0, role);
    }

    // Fixed rows and columns after the first lie in the view's body, so they are barred from
    // selection and editing here. The flags are worked out at each request, so changing the
    // read-only state needs no signal.
    Qt::ItemFlags flags(const QModelIndex& at) const override {
        const int row = at.row() + RowOffset();
        const int col = at.column() + ColOffset();
        if (!IsCell(row, col) || IsFixed(row, col)) return Qt::ItemIsEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (grid_.selectionEnabled_) flags |= Qt::ItemIsSelectable;
        if (grid_.IsCellEditable(row, col)) flags |= Qt::ItemIsEditable;
        return flags;
    }

    // Called when an edit is committed. EndEdit stores the text and lets the parent refuse it; the
    // result is true either way.
    bool setData(const QModelIndex& at, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        grid_.EndEdit(at.row() + RowOffset(), at.column() + ColOffset(), value.toString());
        return true;
    }

    GridCtrl& grid_;
    int rows = 0;
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    // Holds `rows` vectors of `cols` cells. IsCell tests the counts and not these sizes, so
    // whatever changes one must change the other.
    std::vector<std::vector<GridCell>> cells;
    bool virtualMode = false;
    std::function<QString(int, int)> callback;
    std::function<GridCtrl::CellStyle(int, int)> styleCallback;
    ColorRef bk = Rgb(255, 255, 255);
    ColorRef text = Rgb(0, 0, 0);
    ColorRef fixedBk = kColorButtonFace;
    ColorRef fixedText = Rgb(0, 0, 0);
    ColorRef selectedBk = kColorHighlight;
    ColorRef selectedText = CLR_DEFAULT;
};

// The in-place editor and the colours of selected cells.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridCtrl& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    // The parent is asked first, through BeginEdit, and a null editor tells the view not to start.
    // editing_ is set once an editor exists and cleared in destroyEditor; IsEditing and EditCell
    // report it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& at) const override {
        const GridModel& model = *grid_.model_;
        if (!grid_.BeginEdit(at.row() + model.RowOffset(), at.column() + model.ColOffset())) return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        grid_.editing_ = true;
        return editor;
    }

    // A cell with a type skips the standard painting and its selection colours. An unset
    // background is filled in from the grid, while an unset text colour is passed on as
    // CLR_DEFAULT for the type to settle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& at) const override {
        const GridModel& model = *grid_.model_;
        const int row = at.row() + model.RowOffset(), col = at.column() + model.ColOffset();
        GridCellType* type = grid_.GetCellType(row, col);
        if (type == nullptr) return QStyledItemDelegate::paint(painter, option, at);
        const GridCell& cell = model.cells[row][col];
        GridCellType::Look look{model.Text(row, col), cell.fg, cell.bk, cell.format};
        if (look.bk == CLR_DEFAULT) look.bk = model.bk;
        painter->save();
        painter->setFont(option.font);
        type->Draw(*painter, option.rect, look);
        painter->restore();
    }

    void destroyEditor(QWidget* editor, const QModelIndex& at) const override {
        grid_.editing_ = false;
        QStyledItemDelegate::destroyEditor(editor, at);
    }

protected:
    // With no selected text colour set, the cell's own resolved colour is used, so red text stays
    // red while it is selected.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& at) const override {
        QStyledItemDelegate::initStyleOption(option, at);
        const GridModel& model = *grid_.model_;
        option->palette.setColor(QPalette::Highlight, Color_FromRef(model.selectedBk));
        const QVariant own = at.data(Qt::ForegroundRole);
        const QColor text = model.selectedText != CLR_DEFAULT ? Color_FromRef(model.selectedText)
                                                              : own.value<QBrush>().color();
        option->palette.setColor(QPalette::HighlightedText, text);
        option->textElideMode = Qt::ElideRight;
    }

private:
    GridCtrl& grid_;
};

// The view's corner, where the fixed row and column meet, shows cell (0, 0) as the headers show
// theirs: its background, text and grid lines.
class CornerPainter : public QObject {
public:
    // The line colour is kept by reference, so one set later with SetGridLineColor is used at the
    // next paint. Both references must outlive this object.
    CornerPainter(GridModel& model, const ColorRef& lines, QObject* parent)
        : QObject(parent), model_(model), lines_(lines) {}

protected:
    // True after painting keeps the button from drawing itself over the result. Without both a
    // fixed row and a fixed column, cell (0, 0) is no corner, and the button paints itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* corner = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || corner == nullptr || model_.fixedRows == 0 || model_.fixedCols == 0)
            return false;
        QPainter dc(corner);
        const QRect r = corner->rect();
        dc.fillRect(r, model_.CellData(0, 0, Qt::BackgroundRole).value<QBrush>());
        dc.setPen(model_.CellData(0, 0, Qt::ForegroundRole).value<QBrush>().color());
        dc.drawText(r, static_cast<int>(model_.CellData(0, 0, Qt::TextAlignmentRole).value<Qt::Alignment>()),
                    model_.Text(0, 0));
        dc.setPen(Color_FromRef(lines_));
        dc.drawLine(r.topRight(), r.bottomRight());
        dc.drawLine(r.bottomLeft(), r.bottomRight());
        return true;
    }

private:
    GridModel& model_;
    const ColorRef& lines_;
};

} // namespace detail

GridCtrl::GridCtrl() : model_(std::make_unique<detail::GridModel>(*this)) {}

GridCtrl::~GridCtrl() {
    // The view must let go of the model (and the corner of its painter) before the model goes.
    if (auto* view = qobject_cast<QTableView*>(GetWidget())) {
        // The painter is a child of the corner button and refers to the model and to a field of
        // this object. If the view has gone already, the painter went with it and this is skipped.
        delete cornerPainter_;
        view->setModel(nullptr);
    }
}

QWidget* GridCtrl::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new QTableView(parent);
}

bool GridCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTableView*>(widget) != nullptr;
}

void GridCtrl::OnAttached() {
    view_ = qobject_cast<QTableView*>(GetWidget());
    // Must come before the currentChanged connection below, because setModel gives the view a new
    // selection model.
    view_->setModel(model_.get());
    view_->setItemDelegate(new detail::GridDelegate(*this, view_));
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view_->setWordWrap(false);
    view_->horizontalHeader()->setSectionsClickable(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->verticalHeader()->setSectionsClickable(false);
    view_->verticalHeader()->setHighlightSections(false);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Rows count with the text cell, not with the line height of whichever face draws the Latin.
    const int cell = Gdi_TextCell(view_->font()).height;
    // For a 12 pixel font the cell is 12, so the default row height is 18 and the minimum section
    // size 16.
    defaultHeight_ = cell + 6;
    view_->verticalHeader()->setMinimumSectionSize(cell + 4);
    view_->verticalHeader()->setDefaultSectionSize(defaultHeight_);
    AddInputWidget(view_->viewport());
    AddInputWidget(view_->horizontalHeader());
    AddInputWidget(view_->verticalHeader());
    // Follows the focus cell and not the selection: SetFocusCell sends the notice when it moves
    // the focus, while SetSelectedRange by itself does not.
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, SignalContext(), [this] {
        const CellID focus = GetFocusCell();
        NotifyParent(kGvnSelChanged, GridNotify{focus.row, focus.col, {}});
    });
    SetGridLines(true);
    SetSelectedBkColour(model_->selectedBk);
    view_->horizontalHeader()->setVisible(false);
    view_->verticalHeader()->setVisible(false);
    if (auto* corner = view_->findChild<QAbstractButton*>()) {
        cornerPainter_ = new detail::CornerPainter(*model_, gridLineColor_, corner);
        corner->installEventFilter(cornerPainter_);
    }
}

namespace {

// The model is reset when the shape changes, and the view forgets its selection model's
// connection; headers show only for fixed rows and columns.
void ShowHeaders(QTableView* view, const detail::GridModel& model) {
    view->horizontalHeader()->setVisible(model.fixedRows > 0);
    view->verticalHeader()->setVisible(model.fixedCols > 0);
}

} // namespace

bool GridCtrl::SetRowCount(int rows) {
    if (rows < 0) return false;
    model_->Reshape(rows, model_->cols);
    // Looked at after the change of shape, because Reshape may have cut the fixed count to 0.
    ShowHeaders(view_, *model_);
    return true;
}

int GridCtrl::GetRowCount() const {
    return model_->rows;
}

bool GridCtrl::SetColumnCount(int cols) {
    if (cols < 0) return false;
    model_->Reshape(model_->rows, cols);
    ShowHeaders(view_, *model_);
    return true;
}

int GridCtrl::GetColumnCount() const {
    return model_->cols;
}

bool GridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0) return false;
    // Set before Reshape, with the grid growing to hold it, or Reshape would cut it back. On an
    // empty grid, SetFixedRowCount(1) therefore makes one row.
    model_->fixedRows = rows;
    model_->Reshape(std::max(model_->rows, rows), model_->cols);
    ShowHeaders(view_, *model_);
    return true;
}

int GridCtrl::GetFixedRowCount() const {
    return model_->fixedRows;
}

bool GridCtrl::SetFixedColumnCount(int cols) {
    if (cols < 0) return false;
    model_->fixedCols = cols;
    model_->Reshape(model_->rows, std::max(model_->cols, cols));
    ShowHeaders(view_, *model_);
    return true;
}

int GridCtrl::GetFixedColumnCount() const {
    return model_->fixedCols;
}

int GridCtrl::InsertRow(const QString& heading, int row) {
    // A negative row or one past the end appends: with 5 rows, -1 and 9 both insert at 5.
    const int at = row < 0 || row > model_->rows ? model_->rows : row;
    if (at < model_->RowOffset()) return -1; // the header row stays first
    model_->InsertRowAt(at, heading);
    return at;
}

bool GridCtrl::DeleteRow(int row) {
    // Row 0 is kept while it is the header; further fixed rows can be deleted.
    if (row < model_->RowOffset() || row >= model_->rows) return false;
    model_->RemoveRowAt(row);
    return true;
}

void GridCtrl::DeleteNonFixedRows() {
    SetRowCount(model_->fixedRows);
}

// The fixed counts are dropped as well, so a caller that fills the grid again has to set them
// again to get its headers back.
void GridCtrl::DeleteAllItems() {
    model_->fixedRows = 0;
    model_->fixedCols = 0;
    model_->Reshape(0, 0);
    ShowHeaders(view_, *model_);
}

bool GridCtrl::SetItemText(int row, int col, const QString& text) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].text = text;
    model_->CellChanged(row, col);
    return true;
}

QString GridCtrl::GetItemText(int row, int col) const {
    return model_->Text(row, col);
}

bool GridCtrl::SetItemData(int row, int col, std::intptr_t data) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].data = data;
    return true;
}

std::intptr_t GridCtrl::GetItemData(int row, int col) const {
    return model_->IsCell(row, col) ? model_->cells[row][col].data : 0;
}

bool GridCtrl::SetItemBkColour(int row, int col, ColorRef color) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].bk = color;
    model_->CellChanged(row, col);
    return true;
}

ColorRef GridCtrl::GetItemBkColour(int row, int col) const {
    return model_->IsCell(row, col) ? model_->cells[row][col].bk : CLR_DEFAULT;
}

bool GridCtrl::SetItemFgColour(int row, int col, ColorRef color) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].fg = color;
    model_->CellChanged(row, col);
    return true;
}

ColorRef GridCtrl::GetItemFgColour(int row, int col) const {
    return model_->IsCell(row, col) ? model_->cells[row][col].fg : CLR_DEFAULT;
}

bool GridCtrl::SetItemFormat(int row, int col, unsigned format) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].format = format;
    model_->CellChanged(row, col);
    return true;
}

bool GridCtrl::SetItem(int row, int col, const QString& text, ColorRef fg, ColorRef bk, unsigned format) {
    if (!model_->IsCell(row, col)) return false;
    detail::GridCell& cell = model_->cells[row][col];
    // Nothing differs, so there is no signal and no repaint, which keeps rewriting a whole table
    // with mostly unchanged values cheap.
    if (cell.text == text && cell.fg == fg && cell.bk == bk && cell.format == format) return true;
    cell.text = text;
    cell.fg = fg;
    cell.bk = bk;
    cell.format = format;
    model_->CellChanged(row, col);
    return true;
}

unsigned GridCtrl::GetItemFormat(int row, int col) const {
    return model_->IsCell(row, col) ? model_->cells[row][col].format : DT_LEFT;
}

bool GridCtrl::SetItemReadOnly(int row, int col, bool readOnly) {
    if (!model_->IsCell(row, col)) return false;
    model_->cells[row][col].readOnly = readOnly;
    return true;
}

// IsCell stands before the lookups in cells to keep them in range. Fixed cells, read-only cells
// and cells with a type are refused even when the grid is editable.
bool GridCtrl::IsCellEditable(int row, int col) const {
    return editable_ && model_->IsCell(row, col) && !model_->IsFixed(row, col) &&
           !model_->cells[row][col].readOnly && !model_->cells[row][col].type;
}

// Fixed cells are refused; those in the first fixed row or column are drawn by the headers, which
// do not use the delegate. A null type turns the cell back into a plain one.
bool GridCtrl::SetCellType(int row, int col, std::shared_ptr<GridCellType> type) {
    if (!model_->IsCell(row, col) || model_->IsFixed(row, col)) return false;
    model_->cells[row][col].type = std::move(type);
    model_->CellChanged(row, col);
    return true;
}

// The pointer is borrowed from the cell, so it should not be kept past a change of the cell's type
// or the removal of the cell.
GridCellType* GridCtrl::GetCellType(int row, int col) const {
    if (!model_->IsCell(row, col) || row >= static_cast<int>(model_->cells.size())) return nullptr;
    return model_->cells[row][col].type.get();
}

bool GridCtrl::OnLButtonDown(const MouseEvent& e) {
    const CellID at = GetCellFromPt(e.point);
    if (GridCellType* type = at.IsValid() ? GetCellType(at.row, at.col) : nullptr) {
        // Remembered so that OnLButtonUp can finish the click on the same cell.
        pressedTypeCell_ = at;
        type->OnClickDown();
        model_->CellChanged(at.row, at.col);
    }
    return ItemViewCtrl::OnLButtonDown(e);
}

bool GridCtrl::OnLButtonUp(const MouseEvent& e) {
    // The click goes to the cell that was pressed, whatever lies under the pointer now. The type
    // is looked up again, since the grid may have changed after the press.
    const CellID at = pressedTypeCell_;
    pressedTypeCell_ = {};
    if (GridCellType* type = at.IsValid() ? GetCellType(at.row, at.col) : nullptr) {
        type->OnClick();
        model_->CellChanged(at.row, at.col);
    }
    return ItemViewCtrl::OnLButtonUp(e);
}

bool GridCtrl::IsCellFixed(int row, int col) const {
    return model_->IsCell(row, col) && model_->IsFixed(row, col);
}

// A fixed first column is the vertical header, so its width is the header's. The others are
// shifted: with a fixed column, grid column 3 is view column 2.
bool GridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= model_->cols) return false;
    if (col == 0 && model_->fixedCols > 0)
        view_->verticalHeader()->setFixedWidth(width);
    else
        view_->setColumnWidth(col - model_->ColOffset(), width);
    return true;
}

int GridCtrl::GetColumnWidth(int col) const {
    if (col == 0 && model_->fixedCols > 0) return view_->verticalHeader()->width();
    return view_->columnWidth(col - model_->ColOffset());
}

// Heights are split the same way: a fixed row 0 is the horizontal header.
bool GridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= model_->rows) return false;
    if (row == 0 && model_->fixedRows > 0)
        view_->horizontalHeader()->setFixedHeight(height);
    else
        view_->setRowHeight(row - model_->RowOffset(), height);
    return true;
}

int GridCtrl::GetRowHeight(int row) const {
    if (row == 0 && model_->fixedRows > 0) return view_->horizontalHeader()->height();
    return view_->rowHeight(row - model_->RowOffset());
}

void GridCtrl::SetDefCellHeight(int height) {
    defaultHeight_ = height;
    view_->verticalHeader()->setDefaultSectionSize(height);
}

// The view's columns do not include a fixed first one, so the vertical header is sized separately
// by its own hint.
void GridCtrl::AutoSizeColumns() {
    view_->resizeColumnsToContents();
    if (model_->fixedCols > 0)
        view_->verticalHeader()->setFixedWidth(view_->verticalHeader()->sizeHint().width());
}

void GridCtrl::SetGridLines(bool show) {
    view_->setShowGrid(show);
}

void GridCtrl::ShowScrollBars(bool vertical, bool horizontal) {
    view_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// The style sheet colours the view's lines, while CornerPainter reads the field, so both must be
// set for the corner to match.
void GridCtrl::SetGridLineColor(ColorRef color) {
    gridLineColor_ = color;
    view_->setStyleSheet(u"QTableView { gridline-color: %1; }"_s.arg(Color_FromRef(color).name()));
}

// The model's colour fills the cells, and the palette's the empty area beyond the last row and
// column.
void GridCtrl::SetBkColor(ColorRef color) {
    model_->bk = color;
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, Color_FromRef(color));
    view_->setPalette(palette);
    model_->AllChanged();
}

void GridCtrl::SetTextColor(ColorRef color) {
    model_->text = color;
    model_->AllChanged();
}

void GridCtrl::SetFixedBkColor(ColorRef color) {
    model_->fixedBk = color;
    // The headers' free area below and beside their sections takes the colour too.
    for (QHeaderView* header : {view_->horizontalHeader(), view_->verticalHeader()}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, Color_FromRef(color));
        palette.setColor(QPalette::Window, Color_FromRef(color));
        header->setPalette(palette);
    }
    model_->AllChanged();
}

void GridCtrl::SetFixedTextColor(ColorRef color) {
    model_->fixedText = color;
    model_->AllChanged();
}

// The delegate reads this colour as it paints, so a repaint is enough and no model signal is sent.
void GridCtrl::SetSelectedBkColour(ColorRef color) {
    model_->selectedBk = color;
    view_->viewport()->update();
}

void GridCtrl::SetSelectedTextColour(ColorRef color) {
    model_->selectedText = color;
    view_->viewport()->update();
}

void GridCtrl::SetEditable(bool editable) {
    editable_ = editable;
}

bool GridCtrl::IsEditable() const {
    return editable_;
}

namespace {

// Works out both view settings from the three flags together, so the setters can be called in any
// order. singleRow means one row in list mode but one cell otherwise.
void ApplySelectionMode(QTableView* view, bool enabled, bool listMode, bool singleRow) {
    view->setSelectionBehavior(listMode ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (!enabled)
        view->setSelectionMode(QAbstractItemView::NoSelection);
    else
        view->setSelectionMode(singleRow ? QAbstractItemView::SingleSelection
                                         : QAbstractItemView::ExtendedSelection);
}

} // namespace

void GridCtrl::SetListMode(bool fullRowSelection) {
    listMode_ = fullRowSelection;
    ApplySelectionMode(view_, selectionEnabled_, listMode_, singleRow_);
}

void GridCtrl::SetSingleRowSelection(bool single) {
    singleRow_ = single;
    ApplySelectionMode(view_, selectionEnabled_, listMode_, singleRow_);
}

void GridCtrl::EnableSelection(bool enable) {
    selectionEnabled_ = enable;
    ApplySelectionMode(view_, selectionEnabled_, listMode_, singleRow_);
}

CellID GridCtrl::GetFocusCell() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) return {};
    return {current.row() + model_->RowOffset(), current.column() + model_->ColOffset()};
}

// NoUpdate moves the focus and leaves the selection as it is. A header cell or one out of range is
// ignored.
void GridCtrl::SetFocusCell(int row, int col) {
    const QModelIndex at = model_->IndexOf(row, col);
    if (at.isValid()) view_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

// Both corners must have an index in the view: with a fixed row, a range starting at row 0 changes
// nothing and the old selection stays.
void GridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol) {
    const QModelIndex first = model_->IndexOf(minRow, minCol);
    const QModelIndex last = model_->IndexOf(maxRow, maxCol);
    if (!first.isValid() || !last.isValid()) return;
    view_->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void GridCtrl::ClearSelection() {
    view_->clearSelection();
}

bool GridCtrl::IsCellSelected(int row, int col) const {
    const QModelIndex at = model_->IndexOf(row, col);
    return at.isValid() && view_->selectionModel()->isSelected(at);
}

// selectedIndexes lists cells, so a row with five selected cells comes up five times; the set
// keeps it once and puts the rows in ascending order.
std::vector<int> GridCtrl::GetSelectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& at : view_->selectionModel()->selectedIndexes())
        rows.insert(at.row() + model_->RowOffset());
    return {rows.begin(), rows.end()};
}

// The point is in the view's coordinates. The corner is tested first, as it lies in both header
// bands. logicalIndexAt wants a position relative to the header, hence the subtraction, and allows
// for scrolling. With a fixed column, section 2 of the top header is cell (0, 3). A point on no
// cell gives a default CellID.
CellID GridCtrl::GetCellFromPt(const QPoint& point) const {
    const QHeaderView* top = view_->horizontalHeader();
    const QHeaderView* left = view_->verticalHeader();
    const bool inTop =
        top->isVisible() && top->geometry().top() <= point.y() && point.y() <= top->geometry().bottom();
    const bool inLeft =
        left->isVisible() && left->geometry().left() <= point.x() && point.x() <= left->geometry().right();
    if (inTop && inLeft) return {0, 0};
    if (inTop) {
        const int section = top->logicalIndexAt(point.x() - top->geometry().left());
        return section < 0 ? CellID{} : CellID{0, section + model_->ColOffset()};
    }
    if (inLeft) {
        const int section = left->logicalIndexAt(point.y() - left->geometry().top());
        return section < 0 ? CellID{} : CellID{section + model_->RowOffset(), 0};
    }
    const QModelIndex at = view_->indexAt(view_->viewport()->mapFrom(view_, point));
    if (!at.isValid()) return {};
    return {at.row() + model_->RowOffset(), at.column() + model_->ColOffset()};
}

// The reverse of GetCellFromPt, in the same coordinates. Positions of body cells are relative to
// the viewport, which starts past the headers, so mapTo adds that shift. A cell scrolled out of
// sight still gets a rectangle, which then lies outside the viewport.
QRect GridCtrl::GetCellRect(int row, int col) const {
    if (!model_->IsCell(row, col)) return {};
    const QHeaderView* top = view_->horizontalHeader();
    const QHeaderView* left = view_->verticalHeader();
    const bool headerRow = row == 0 && model_->fixedRows > 0;
    const bool headerCol = col == 0 && model_->fixedCols > 0;
    const int x =
        headerCol ? left->geometry().left()
                  : view_->viewport()
                        ->mapTo(view_, QPoint(view_->columnViewportPosition(col - model_->ColOffset()), 0))
                        .x();
    const int width = headerCol ? left->width() : view_->columnWidth(col - model_->ColOffset());
    const int y = headerRow
                      ? top->geometry().top()
                      : view_->viewport()
                            ->mapTo(view_, QPoint(0, view_->rowViewportPosition(row - model_->RowOffset())))
                            .y();
    const int height = headerRow ? top->height() : view_->rowHeight(row - model_->RowOffset());
    return {x, y, width, height};
}

// Headers do not scroll with the cells, so a header coordinate is replaced by the first one in the
// body: with one fixed column, (5, 0) scrolls to cell (5, 1).
void GridCtrl::EnsureVisible(int row, int col) {
    const QModelIndex at =
        model_->IndexOf(std::max(row, model_->RowOffset()), std::max(col, model_->ColOffset()));
    if (at.isValid()) view_->scrollTo(at);
}

bool GridCtrl::EditCell(int row, int col) {
    const QModelIndex at = model_->IndexOf(row, col);
    if (!at.isValid() || !IsCellEditable(row, col)) return false;
    view_->setCurrentIndex(at);
    view_->edit(at);
    // edit() returns nothing here, so success is read from editing_, which is not set when the
    // parent refuses in BeginEdit. The focus has moved to the cell even then.
    return IsEditing();
}

bool GridCtrl::IsEditing() const {
    return editing_;
}

// Stored cells are kept while the mode is on and show again when it is turned off.
void GridCtrl::SetVirtualMode(bool on) {
    model_->virtualMode = on;
    Refresh();
}

void GridCtrl::SetCallbackFunc(std::function<QString(int row, int col)> callback) {
    model_->callback = std::move(callback);
    Refresh();
}

void GridCtrl::SetStyleCallback(std::function<CellStyle(int row, int col)> callback) {
    model_->styleCallback = std::move(callback);
    Refresh();
}

// To be called when the data behind the callbacks changes, as the grid does not notice that by
// itself.
void GridCtrl::Refresh() {
    model_->AllChanged();
    view_->viewport()->update();
}

// The parent is given the text as it stands before the edit and refuses by answering -1.
bool GridCtrl::BeginEdit(int row, int col) {
    if (!IsCellEditable(row, col)) return false;
    return NotifyParent(kGvnBeginLabelEdit, GridNotify{row, col, GetItemText(row, col)}) != -1;
}

// The new text is stored before the parent is told, so the cell already holds it during the
// notice. An answer of -1 puts the old text back; SetItemText checks the range again, in case the
// parent has made the grid smaller meanwhile.
void GridCtrl::EndEdit(int row, int col, const QString& text) {
    if (!model_->IsCell(row, col)) return;
    const QString old = model_->cells[row][col].text;
    SetItemText(row, col, text);
    if (NotifyParent(kGvnEndLabelEdit, GridNotify{row, col, text}) == -1) SetItemText(row, col, old);
}

Payload GridCtrl::HitData(const QPoint& point) const {
    const CellID cell = GetCellFromPt(point);
    return Payload(GridNotify{cell.row, cell.col, {}});
}

} // namespace ui
