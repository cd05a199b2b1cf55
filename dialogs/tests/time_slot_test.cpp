/*
 * Drives the time-slot dialog as a user would: a code goes into the search box, the grid lists the
 * matching contract periods, and a double-click chooses one. Both tests go through Run, which sets
 * the initial code, opens the dialog through the seam, waits for the catalogue and then hands the
 * open dialog to the test's own action. Grid row 0 is the header, so periods start at row 1. The
 * chosen slot is read from the dialog object after the modal run has returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "dialogs/code_time_slot_dlg.h"
#include "terminal/controls/list_grids.h"
#include "dialogs_fixture.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

using testing::ElementsAre;

// Takes as many columns as the grid reports, so an ElementsAre check on the result also fails when
// a column is added or lost.
std::vector<QString> RowTexts(CNoteListEx& grid, int row) {
    std::vector<QString> texts;
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        texts.push_back(grid.GetItemText(row, col));
    return texts;
}

class TimeSlotTest : public CatalogueUiTest {
protected:
    // Runs the dialog opened for `code`; `act` works on it once the catalogue is in.
    int Run(CCodeTimeSlotDlg& dialog, const std::string& code, std::function<void(CCodeTimeSlotDlg&)> act) {
        // Must come before the run, because the dialog is already open when the callback below is
        // called.
        dialog.SetInitialText(code);
        return RunThroughSeam<CCodeTimeSlotDlg>(seam_, dialog, [&](CCodeTimeSlotDlg& d) {
            // Until the timer has put the code into the search box the grid holds its header only.
            EXPECT_FALSE(d.IsCatalogueLoaded());
            EXPECT_EQ(d.Grid().GetRowCount(), 1);
            EXPECT_EQ(d.GetDlgItemText(CCodeTimeSlotDlg::kIdSearch), u""_s);
            // On a timeout ASSERT_TRUE returns from this lambda only: `act` is skipped, while the
            // test body carries on after Run.
            ASSERT_TRUE(ui::test::WaitUntil([&] { return d.IsCatalogueLoaded(); }));
            act(d);
        });
    }
};

TEST_F(TimeSlotTest, TheMainContractPeriodsOfAProductAreListedAndADoubleClickChoosesOne) {
    CCodeTimeSlotDlg dialog;
    const int result = Run(dialog, "rbZL", [&](CCodeTimeSlotDlg& d) {
        CNoteListEx& grid = d.Grid();
        EXPECT_EQ(d.GetDlgItemText(CCodeTimeSlotDlg::kIdSearch), u"rbZL"_s);
        EXPECT_FALSE(d.IsItemEnabled(CCodeTimeSlotDlg::kIdPick));
        EXPECT_THAT(RowTexts(grid, 0), ElementsAre(u"合约"_s, u"名称"_s, u"开始时间"_s, u"结束时间"_s));
        EXPECT_EQ(grid.GetColumnWidth(2), 114);
        EXPECT_EQ(grid.GetRowHeight(0), 27);
        // The header plus three periods. The assertion stops the action here, before rows 1 to 3
        // are read from a shorter grid.
        ASSERT_EQ(grid.GetRowCount(), 4);
        // The periods of update/code/allzl.json as the stand-in served it.
        EXPECT_THAT(RowTexts(grid, 1), ElementsAre(u"rb2401"_s, u"RB2401"_s, u"20230901"_s, u"20231130"_s));
        EXPECT_THAT(RowTexts(grid, 2), ElementsAre(u"rb2405"_s, u"RB2405"_s, u"20231201"_s, u"20240415"_s));
        EXPECT_THAT(RowTexts(grid, 3), ElementsAre(u"rb2410"_s, u"RB2410"_s, u"20240416"_s, u"20241231"_s));
        SaveSnapshot(d, "code_time_slot_dlg.png");
        ui::test::DoubleClick(grid, grid.GetCellRect(0, 1).center()); // the header: nothing
        EXPECT_FALSE(d.HasEnded());
        // Row 2 is the second period. The click lands in the end-date column, so the choice must
        // not depend on hitting the code.
        ui::test::DoubleClick(grid, grid.GetCellRect(2, 3).center());
    });
    EXPECT_TRUE(std::filesystem::exists(File("update/code/allzl.json")));
    ASSERT_EQ(result, ui::IDOK);
    const MainContractSpan slot = dialog.GetSelectedSlot();
    EXPECT_EQ(slot.hy, "rb2405");
    // Midnight of 20231201 at UTC+8: 1701388800 is that midnight in UTC, less 8 * 3600 = 28800
    // seconds.
    EXPECT_EQ(slot.startTime, 1701360000);
    EXPECT_EQ(slot.endTime, 1713110400);
}

TEST_F(TimeSlotTest, ASearchRebuildsTheRowsAndOneThatFindsNothingLeavesTheHeader) {
    CCodeTimeSlotDlg dialog;
    Run(dialog, "rbZL", [&](CCodeTimeSlotDlg& d) {
        struct Case {
            const char16_t* typed;
            std::vector<QString> codes;
        };
        // The same open dialog is searched again for each case, so rows left over from the case
        // before would show up as extra codes.
        const Case cases[] = {{u"cuZL", {u"cu2404"_s, u"cu2405"_s}},
                              {u"rb2405", {u"rb2405"_s}}, // the contract's own file
                              {u"xxZL", {}},
                              {u"rb9999", {}}, // the server has no such file
                              {u"", {}}};
        for (const Case& c : cases) {
            // The grid is read straight after this call without waiting, so the rows must be
            // rebuilt before it returns.
            d.SetDlgItemText(CCodeTimeSlotDlg::kIdSearch, QString::fromUtf16(c.typed));
            std::vector<QString> codes;
            for (int row = 1; row < d.Grid().GetRowCount(); ++row)
                codes.push_back(d.Grid().GetItemText(row, 0));
            EXPECT_EQ(codes, c.codes) << QString::fromUtf16(c.typed).toStdString();
            EXPECT_EQ(d.Grid().GetItemText(0, 0), u"合约"_s);
        }
        // The last case left only the header, so a new search has to supply a row 1 to click.
        d.SetDlgItemText(CCodeTimeSlotDlg::kIdSearch, u"rb2405"_s);
        // The dates tell the two sources apart: within the main contract periods rb2405 runs from
        // 20231201 to 20240415, in its own file from 20230516 to 20240515.
        EXPECT_THAT(RowTexts(d.Grid(), 1), ElementsAre(u"rb2405"_s, u"RB2405"_s, u"20230516"_s, u"20240515"_s));
        ui::test::DoubleClick(d.Grid(), d.Grid().GetCellRect(1, 0).center());
    });
    EXPECT_EQ(dialog.GetSelectedSlot().hy, "rb2405");
    EXPECT_EQ(dialog.GetSelectedSlot().startTime, 1684166400);
}

} // namespace
} // namespace dialogs_test
