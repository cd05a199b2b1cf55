/*
 * Drives the playback panel through its two modal pickers and checks what they leave in its dates
 * and contract. A replay is started and stopped first, then each picker is opened with a scripted
 * answer queued beforehand, and a last start shows which contract the panel replays.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialogs/code_time_slot_dlg.h"
#include "playback_fixture.h"
#include "terminal/controls/list_grids.h"
#include "terminal/quotes/select_contract_dlg.h"

namespace dialogs_test {
namespace {

using testing::ElementsAre;

TEST_F(PlaybackTest, ThePickersSetTheContractAndThePeriod) {
    SaveFile("rb2405", kApril1, kApril9, 1);
    CMarketPlaybackDlg& panel = Open();
    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    // The pickers are closed while a replay runs.
    panel.ClickButton(CMarketPlaybackDlg::kIdPickPeriod);
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
    panel.ClickButton(CMarketPlaybackDlg::kIdStop);
    main_.Take();

    // The answer is queued before the click that opens the dialog. The pick takes effect through
    // the double click, so the returned IDCANCEL does not undo it.
    seam_.AnswerModal([](ui::Dialog& d) {
        auto& slots = static_cast<CCodeTimeSlotDlg&>(d);
        EXPECT_TRUE(ui::test::WaitUntil([&] { return slots.IsCatalogueLoaded(); }));
        EXPECT_EQ(slots.GetDlgItemText(CCodeTimeSlotDlg::kIdSearch), u"rb2405"_s);
        slots.SetDlgItemText(CCodeTimeSlotDlg::kIdSearch, u"rbZL"_s);
        ui::test::DoubleClick(slots.Grid(), slots.Grid().GetCellRect(3, 0).center()); // rb2410
        return ui::IDCANCEL;
    });
    panel.ClickButton(CMarketPlaybackDlg::kIdPickPeriod);
    EXPECT_EQ(Picker(4301), 1713196800);
    EXPECT_EQ(Picker(4303), 1735574400);

    seam_.AnswerModal([](ui::Dialog& d) {
        auto& picker = static_cast<CSelectContractDlg&>(d);
        picker.SetDlgItemText(CSelectContractDlg::kIdSearch, u"rb24"_s);
        // No row is selected here, yet confirming the filtered list yields rb2405.
        picker.ClickButton(CSelectContractDlg::kIdConfirm);
        return ui::IDCANCEL;
    });
    panel.ClickButton(CMarketPlaybackDlg::kIdPickContract);
    EXPECT_EQ(panel.GetContract().code, "rb2405");
    EXPECT_EQ(panel.GetDlgItemText(CMarketPlaybackDlg::kIdCode), u"rb2405"_s);
    EXPECT_TRUE(panel.IsRestartNeeded());
    // Picking the slot moved both dates, so the saved range is put back before starting.
    SetPicker(4303, kApril9);
    SetPicker(4301, kApril1);
    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    EXPECT_THAT(main_.Take(), ElementsAre(u"follow:rb2405"_s, u"PLAYBACK"_s));
    EXPECT_EQ(main_.last[1].request->code, "rb2405");
}

} // namespace
} // namespace dialogs_test
