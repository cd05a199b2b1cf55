/*
 * Exercises the playback panel against a main window that records the commands it is sent. The
 * panel is opened on a settings file, or on none, its buttons are clicked and the recorded
 * commands are compared. The order of the Take calls matters: one returns what was sent since the
 * one before, and main_.last then holds the requests and settings of that same batch, by position.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <ctime>

#include "foundation/time_helpers.h"
#include "playback_fixture.h"
#include "terminal/trading/auto_trade_config.h"
#include "trading/books/trading_core.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(PlaybackTest, TheButtonsSendTheirCommandsInOrderWithTheRestartFlag) {
    SaveFile("rb2405", kApril1, kApril9, 4);
    CMarketPlaybackDlg& panel = Open();
    EXPECT_EQ(panel.GetDlgItemText(CMarketPlaybackDlg::kIdCode), u"rb2405"_s);
    // Saved index 4 checks button 4310 + 4 = 4314.
    EXPECT_EQ(panel.GetCheckedRadioButton(4310, 4315), 4314); // 超速
    EXPECT_EQ(Picker(4301), kApril1);
    EXPECT_EQ(Picker(4303), kApril9);
    SaveSnapshot(panel, "market_playback_dlg.png");

    panel.ClickButton(CMarketPlaybackDlg::kIdRestart); // nothing runs yet
    EXPECT_THAT(main_.Take(), IsEmpty());

    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    EXPECT_THAT(main_.Take(), ElementsAre(u"follow:rb2405"_s, u"PLAYBACK"_s));
    // This refers into the batch just taken, so it is read before the next Take replaces last.
    const PlaybackRequest& request = *main_.last[1].request;
    EXPECT_EQ(request.startTime, kApril1);
    EXPECT_EQ(request.endTime, kApril9);
    EXPECT_EQ(request.code, "rb2405");
    // The request carries the speed behind the button and not its index: index 4 sends 5, and
    // index 3 sends 20 further down.
    EXPECT_EQ(request.speed, 5);
    EXPECT_EQ(request.cycleSeconds, 60);
    EXPECT_EQ(request.cycleCount, 1);
    EXPECT_FALSE(SettingsEnabled());

    // While a replay runs, Start sends PLAYBACK_PLAY in place of PLAYBACK, again after a follow
    // command. The six clicks therefore give seven commands.
    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    panel.ClickButton(CMarketPlaybackDlg::kIdRestart);
    panel.ClickButton(CMarketPlaybackDlg::kIdStepBack);
    panel.ClickButton(CMarketPlaybackDlg::kIdPause);
    panel.ClickButton(4313); // 高速
    panel.ClickButton(CMarketPlaybackDlg::kIdFlying);
    EXPECT_THAT(main_.Take(), ElementsAre(u"follow:rb2405"_s, u"PLAYBACK_PLAY"_s, u"PLAYBACK_REPLAY"_s,
                                          u"PLAYBACK_BACKPLAY"_s, u"PLAYBACK_PAUSE"_s, u"PLAYBACK_SPEED 20"_s,
                                          u"PLAYBACK_SPEED"_s));
    // Entry 1 is PLAYBACK_PLAY, sent before the speed button was clicked, so it still has speed 5.
    // Entry 3 is PLAYBACK_BACKPLAY.
    EXPECT_EQ(main_.last[1].request->speed, 5);
    EXPECT_EQ(main_.last[3].request->code, "rb2405");

    // Space pauses from anywhere in the panel; Enter and Escape never close it.
    panel.GetDlgItem(CMarketPlaybackDlg::kIdStartDate)->SetFocus();
    ui::test::SendKey(panel, Qt::Key_Space, u" "_s);
    ui::test::SendKey(panel, Qt::Key_Return);
    ui::test::SendKey(panel, Qt::Key_Escape);
    EXPECT_THAT(main_.Take(), ElementsAre(u"PLAYBACK_PAUSE"_s));
    EXPECT_TRUE(panel.IsWindowVisible());

    // Either click toggles the automatic orders and sends one PLAYBACK_SHOWSIGNAL. The run mode
    // follows: 2 when on, 0 when off.
    panel.ClickButton(CMarketPlaybackDlg::kIdAutoOrders);
    EXPECT_TRUE(panel.IsAutoOrders());
    EXPECT_EQ(Trade_GetRunMode(), 2);
    panel.ClickButton(CMarketPlaybackDlg::kIdAutoOrders);
    EXPECT_EQ(Trade_GetRunMode(), 0);
    panel.ClickButton(CMarketPlaybackDlg::kIdStop);
    EXPECT_THAT(main_.Take(),
                ElementsAre(u"PLAYBACK_SHOWSIGNAL"_s, u"PLAYBACK_SHOWSIGNAL"_s, u"PLAYBACK_STOP"_s));
    EXPECT_TRUE(SettingsEnabled());

    // Closing hides the panel, saves it and sets the restart flag.
    bool closed = false;
    panel.SetOnClosed([&] { closed = true; });
    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    // Drops the commands of Start, so that the next Take shows only what closing sends.
    main_.Take();
    panel.GetWidget()->close();
    EXPECT_THAT(main_.Take(), ElementsAre(u"PLAYBACK_CLOSE 200"_s, u"return"_s));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(panel.IsWindowVisible());
    EXPECT_TRUE(SettingsEnabled());
    const MarketPlaybackSetting saved = ReadFile();
    EXPECT_EQ(saved.strCode, "rb2405");
    // Button 4313 was checked last, and 4313 - 4310 = 3.
    EXPECT_EQ(saved.nSpeed, 3);
    EXPECT_EQ(saved.dStartTime, kApril1);
    EXPECT_EQ(saved.dEndTime, kApril9);

    panel.ShowWindow(ui::SW_SHOWNOACTIVATE);
    // The panel was closed in mid-replay, yet Start now sends PLAYBACK and not PLAYBACK_PLAY: the
    // replay begins anew, with the chosen speed kept.
    panel.ClickButton(CMarketPlaybackDlg::kIdStart);
    EXPECT_THAT(main_.Take(), ElementsAre(u"follow:rb2405"_s, u"PLAYBACK"_s));
    EXPECT_EQ(main_.last[1].request->speed, 20);
}

TEST_F(PlaybackTest, RefusedStartsSendNothingAfterTheirMessage) {
    const QString badRange = u"回放：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s;
    const QString noTrade = u"您选择的时间段无交易，请重新输入时间！"_s;
    struct Case {
        const char* what;
        std::string code;
        std::int64_t start, end;
        QString message;
        std::vector<QString> sent;
    };
    // Without a contract the panel stops before the follow command; the other refusals come after
    // it. The weekend range is in order and lies before today, so it passes the range check and is
    // refused for having no trading day.
    const Case cases[] = {
        {"no contract", "", kApril1, kApril9, u"请选择合约！"_s, {}},
        {"end after today", "rb2405", kApril1, kApril9 + 2 * 86400, badRange, {u"follow:rb2405"_s}},
        {"end before start", "rb2405", kApril9, kApril1, badRange, {u"follow:rb2405"_s}},
        {"a weekend", "rb2405", 1711728000, 1711814400, noTrade, {u"follow:rb2405"_s}}, // 03-30 .. 03-31
    };
    for (const Case& c : cases) {
        SaveFile(c.code, c.start, c.end, 1);
        CMarketPlaybackDlg& panel = Open();
        // Drops earlier records so that the texts belong to this case. After the loop only the
        // last case's box is left for the type check.
        seam_.Clear();
        panel.ClickButton(CMarketPlaybackDlg::kIdStart);
        EXPECT_THAT(seam_.MessageTexts(), ElementsAre(c.message)) << c.what;
        EXPECT_EQ(main_.Take(), c.sent) << c.what;
        EXPECT_TRUE(SettingsEnabled()) << c.what;
        EXPECT_TRUE(panel.IsRestartNeeded()) << c.what;
        main_.Take();
    }
    const auto boxes = seam_.RecordsOf(ui::SeamRecord::Kind::MessageBox);
    EXPECT_EQ(boxes.back().type, ui::MB_OK); // the trading-day refusal is a plain box
}

TEST_F(PlaybackTest, OpeningTakesTheCatalogueDaysAndClampsTheStrategySettings) {
    // Of these three values 4 is kept, while 0 and -2 are replaced on opening by 10 and 3.
    AutoTradeParam stored;
    stored.nBuyNum = 4;
    stored.nMaxPosition = 0;
    stored.nDevPriceRatio = -2;
    UI_SaveAutoTradeParam(stored);
    SaveFile("rb2405", 0, 0, 9); // no saved dates, a speed index out of range
    CMarketPlaybackDlg& panel = Open();
    // The contract's listing days from the catalogue ("20230516" and "20240515"); the last lies
    // after today (10 April), where a playback cannot end: today instead.
    EXPECT_EQ(Picker(4301), 1684166400);
    EXPECT_EQ(Picker(4303), 1712678400);
    // Index 9 has no button, so none is checked and the query gives 0.
    EXPECT_EQ(panel.GetCheckedRadioButton(4310, 4315), 0);
    EXPECT_EQ(panel.GetPlaybackSettings().nBuyNum, 4);
    EXPECT_EQ(panel.GetPlaybackSettings().nMaxPosition, 10);
    EXPECT_EQ(panel.GetPlaybackSettings().nDevPriceRatio, 3);
    EXPECT_EQ(panel.GetContract().name, "RB2405");

    // 设置: the host's dialog; its confirmed settings go to the main window.
    AutoTradeParam confirmed = panel.GetPlaybackSettings();
    confirmed.nMaxPosition = 7;
    // The callback consumes one answer per click, in order, and the empty one stands for a
    // cancelled dialog. A further click needs a further answer, as front() must not be called on
    // an empty vector.
    std::vector<std::optional<AutoTradeParam>> answers = {std::nullopt, confirmed};
    panel.SetSettingsDialog([&](ui::Wnd*) {
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    panel.ClickButton(CMarketPlaybackDlg::kIdSettings); // cancelled
    EXPECT_THAT(main_.Take(), IsEmpty());
    panel.ClickButton(CMarketPlaybackDlg::kIdSettings);
    EXPECT_THAT(main_.Take(), ElementsAre(u"PLAYBACK_VOICE"_s));
    EXPECT_EQ(main_.last[0].settings->nMaxPosition, 7);
    EXPECT_EQ(panel.GetPlaybackSettings().nMaxPosition, 7);

    // No speed checked: the file keeps index 2.
    panel.SavePlaybackSettings();
    // The file was written with 9, so 2 is a fallback and not the old value.
    EXPECT_EQ(ReadFile().nSpeed, 2);
}

// A user who kept nothing yet: the main contract of the first market over the five days up to
// today (both pickers hold days, at midnight).
TEST_F(PlaybackTest, AFirstOpeningOffersTheLastFiveDaysOfTheFirstMainContract) {
    // Cuts a time to local midnight. Setting tm_isdst to -1 lets mktime work out whether daylight
    // saving applies on that day.
    const auto midnight = [](std::time_t t) {
        std::tm day{};
        localtime_r(&t, &day);
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        return std::mktime(&day);
    };
    const auto now = static_cast<std::time_t>(Fun_GetCurTime());
    CMarketPlaybackDlg& panel = Open();
    EXPECT_EQ(panel.GetDlgItemText(CMarketPlaybackDlg::kIdCode), u"HSIZL"_s);
    EXPECT_EQ(panel.GetContract().code, "HSIZL");
    // The five days come off before the cut: from 15:00 on the 10th this gives 00:00 on the 5th.
    EXPECT_EQ(Picker(4301), midnight(now - 5 * 86400));
    EXPECT_EQ(Picker(4303), midnight(now));
}

} // namespace
} // namespace dialogs_test
