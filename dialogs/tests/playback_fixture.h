/*
 * Shared ground for the market playback tests: a main window that notes what the panel sends, and
 * a fixture that opens the panel on it. Commands and order-box messages go into one list, so their
 * relative order can be checked with Take. SaveFile prepares the saved settings before Open, and
 * ReadFile reads them back. The picker and settings helpers use panel_, so Open must come first.
 */
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <optional>

#include "catalogue_fixture.h"
#include "dialogs/market_playback_dlg.h"
#include "dialogs_fixture.h"
#include "foundation/user_settings.h"
#include "ui/controls.h"

namespace dialogs_test {

using namespace Qt::StringLiterals;

// Midnight at UTC+8: 1711929600, the same midnight in UTC, less 8 x 3600 seconds.
constexpr std::int64_t kApril1 = 1711900800; // 2024-04-01 00:00 local
// Eight days after kApril1: 8 x 86400 = 691200 seconds.
constexpr std::int64_t kApril9 = 1712592000;

// The main window as the panel sees it: it keeps every command, with copies of its records.
class MainWindow : public ui::Wnd {
public:
    // An empty optional means that the command came without that record.
    struct Received {
        QString text;
        std::intptr_t wParam;
        std::optional<PlaybackRequest> request;
        std::optional<AutoTradeParam> settings;
    };
    MainWindow() {
        Create({}, ui::WS_VISIBLE, QRect(0, 0, 800, 600), nullptr);
        MapMessage(kMsgPlayback, [this](std::intptr_t wParam, const PlaybackCommand& c) {
            Received r{c.text, wParam, {}, {}};
            if (c.request) r.request = *c.request;
            if (c.settings) r.settings = *c.settings;
            received.push_back(r);
        });
        MapMessage(kMsgOrderBoxesFollow, [this](const ContractCodeName* pair) {
            received.push_back({u"follow:"_s + QString::fromStdString(pair->code), 0, {}, {}});
        });
        MapMessage(kMsgOrderBoxesReturn, [this] { received.push_back({u"return"_s, 0, {}, {}}); });
    }
    // "TEXT" or "TEXT wParam" of each command, in order, and forgets them.
    std::vector<QString> Take() {
        std::vector<QString> texts;
        for (const Received& r : received)
            texts.push_back(r.wParam != 0 ? r.text + u' ' + QString::number(r.wParam) : r.text);
        // Keeps the full records, so a test can still look at request and settings after Take; the
        // next Take replaces them.
        last = received;
        received.clear();
        return texts;
    }
    std::vector<Received> received;
    std::vector<Received> last;
};

class PlaybackTest : public CatalogueUiTest {
protected:
    void SetUp() override {
        CatalogueUiTest::SetUp();
        std::filesystem::create_directories(File("system/user/u1"));
    }
    void TearDown() override {
        // The panel is a child of main_ and goes first, while the base fixture is still set up.
        panel_.reset();
        CatalogueUiTest::TearDown();
    }
    static void SaveFile(const std::string& code, std::int64_t start, std::int64_t end, int speed) {
        MarketSetFileToJson file;
        MarketPlaybackSetting saved;
        file.Load(saved);
        // Update takes no argument, so the new values go into the same object that was handed to
        // Load.
        saved = {code, static_cast<double>(start), static_cast<double>(end), speed};
        file.Update();
    }
    static MarketPlaybackSetting ReadFile() {
        MarketPlaybackSetting saved;
        MarketSetFileToJson().Load(saved);
        return saved;
    }
    CMarketPlaybackDlg& Open() {
        // On a second call the new panel is built before the old one is destroyed.
        panel_ = std::make_unique<CMarketPlaybackDlg>(&main_);
        EXPECT_TRUE(panel_->CreateModeless());
        return *panel_;
    }
    std::time_t Picker(int id) { return panel_->GetItem<ui::DateTimeCtrl>(id)->GetTime(); }
    void SetPicker(int id, std::int64_t time) { panel_->GetItem<ui::DateTimeCtrl>(id)->SetTime(time); }
    bool SettingsEnabled() {
        // Both flags start true and each control clears one of them, so a mixed state leaves both
        // false and fails the check below.
        bool all = true, none = true;
        for (int id : {4301, 4303, 4334, 4335, 4338}) {
            all = all && panel_->IsItemEnabled(id);
            none = none && !panel_->IsItemEnabled(id);
        }
        EXPECT_TRUE(all || none) << "the settings controls go together";
        return all;
    }

    MainWindow main_;
    std::unique_ptr<CMarketPlaybackDlg> panel_;
};

} // namespace dialogs_test
