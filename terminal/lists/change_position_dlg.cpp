/*
 * Fills four pairs of edit boxes with the lots and average prices given to the constructor, then
 * on confirmation reads them back and passes all eight values to the engine in one call. The rows
 * of kPairBoxes, the elements of pairs_ and the arguments of that call share one order, so a
 * change to one has to be repeated in the others. The model is not touched before OnOK runs.
 */
#include "terminal/lists/change_position_dlg.h"

#include <algorithm>

#include "foundation/text_helpers.h"
#include "strategy/models.h"
#include "ui/text.h"

namespace {

using Dlg = CChangePositionDataDlg;
using ui::ControlKind;
using ui::ControlSpec;

constexpr ControlSpec Label(const char16_t* text, int row, int col) {
    return {ui::IDC_STATIC, ControlKind::Static, text, {row, col}};
}
constexpr ControlSpec Box(int id, int row, int col) {
    return {id, ControlKind::Edit, u"", {row, col}};
}

const ControlSpec kControls[] = {
    Label(u"实际多头持仓", 0, 0),
    Box(Dlg::kIdActualLong, 0, 1),
    Label(u"理论多头持仓", 0, 2),
    Box(Dlg::kIdLogicLong, 0, 3),
    Label(u"实际多头均价", 1, 0),
    Box(Dlg::kIdActualLongPrice, 1, 1),
    Label(u"理论多头均价", 1, 2),
    Box(Dlg::kIdLogicLongPrice, 1, 3),
    Label(u"实际空头持仓", 2, 0),
    Box(Dlg::kIdActualShort, 2, 1),
    Label(u"理论空头持仓", 2, 2),
    Box(Dlg::kIdLogicShort, 2, 3),
    Label(u"实际空头均价", 3, 0),
    Box(Dlg::kIdActualShortPrice, 3, 1),
    Label(u"理论空头均价", 3, 2),
    Box(Dlg::kIdLogicShortPrice, 3, 3),
    {ui::IDOK, ControlKind::Button, u"确定", {4, 3}},
};
const ui::DialogTemplate kTemplate{Dlg::kIdd, u"修改模型持仓数据", QSize(420, 180), kControls};

// A price with every digit it has and at least two decimals: confirming the dialog unchanged
// must not round a price of 1.13815 to 1.14.
std::string PriceText(double price) {
    std::string text = Fun_DoubleToString(8, price);
    const std::size_t point = text.find('.');
    // Without a decimal point the trimming below would eat significant zeros and turn 100 into 1.
    if (point == std::string::npos) return text;
    std::size_t end = text.find_last_not_of('0');
    // For the text 1.50000000 the last non-zero digit is at index 2 and the point at 1, so the end
    // is raised to 3 and 1.50 remains. For 1.13815000 the end is already 6 and nothing but the
    // padding goes.
    end = std::max(end, point + 2);
    return text.substr(0, end + 1);
}

// The boxes of each pair: lots, price.
constexpr int kPairBoxes[4][2] = {{Dlg::kIdActualLong, Dlg::kIdActualLongPrice},
                                  {Dlg::kIdActualShort, Dlg::kIdActualShortPrice},
                                  {Dlg::kIdLogicLong, Dlg::kIdLogicLongPrice},
                                  {Dlg::kIdLogicShort, Dlg::kIdLogicShortPrice}};

} // namespace

CChangePositionDataDlg::CChangePositionDataDlg(std::size_t modelIndex,
                                               const std::array<PositionPair, 4>& pairs, ui::Wnd* parent)
    : Dialog(kTemplate, parent), modelIndex_(modelIndex), pairs_(pairs) {}

bool CChangePositionDataDlg::OnInitDialog() {
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        SetDlgItemInt(kPairBoxes[i][0], pairs_[i].lots);
        SetDlgItemText(kPairBoxes[i][1], ui::Text_FromGbk(PriceText(pairs_[i].price)));
    }
    return true;
}

void CChangePositionDataDlg::OnOK() {
    std::array<PositionPair, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The lots are read first because they decide whether the price box counts: with 0 lots
        // its text is ignored and the price becomes 0.
        values[i].lots = static_cast<std::int32_t>(GetDlgItemInt(kPairBoxes[i][0]));
        // A side without lots has no price.
        const std::string price =
            values[i].lots == 0 ? "0" : ui::Text_ToGbk(GetDlgItemText(kPairBoxes[i][1]));
        values[i].price = Fun_StringToDouble(price);
    }
    // The four lots come first and the four prices after them, both in pair order. Neighbouring
    // arguments have the same type, so the compiler would not notice two of them swapped.
    Modal_ModifyModalVar(modelIndex_, values[0].lots, values[1].lots, values[2].lots, values[3].lots,
                         values[0].price, values[1].price, values[2].price, values[3].price);
    EndDialog(ui::IDOK);
}
