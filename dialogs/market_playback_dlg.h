#pragma once

#include <functional>
#include <optional>
#include <string>

#include "terminal/playback/playback_commands.h"
#include "ui/dialog.h"

// The history playback panel ("行情回放"): contract, date range and speed, and the buttons that
// start, pause, step back, restart and stop the replay. It replays nothing itself: each action is
// a command (message 2025) to its parent, the main window. One object for the whole program; its
// window is made once and hidden when closed. Contract, dates and speed are kept per user in
// MarketPlayback.json.
class CMarketPlaybackDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 4300;
    enum : int {
        kIdStartDate = 4301,
        kIdEndDate = 4303,
        kIdSlowest = 4310, // 低速 ... 4315 极速
        kIdFastestRadio = 4315,
        kIdRestart = 4318,
        kIdPause = 4319,
        kIdStepBack = 4320,
        kIdStart = 4321,
        kIdFlying = 4322,
        kIdStop = 4323,
        kIdAutoOrders = 4324,
        kIdSettings = 4325,
        kIdPickContract = 4334,
        kIdCode = 4335,
        kIdPickPeriod = 4338,
    };

    // The playback strategy settings dialog of the host: the settings confirmed with OK, nothing
    // when cancelled.
    using SettingsDialog = std::function<std::optional<AutoTradeParam>(ui::Wnd* owner)>;

    explicit CMarketPlaybackDlg(ui::Wnd* mainWindow = nullptr);
    ~CMarketPlaybackDlg() override;

    void SetSettingsDialog(SettingsDialog dialog) { settingsDialog_ = std::move(dialog); }
    // Called when the panel is closed (the main window's panel-shown flag).
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    // The main window enables the settings controls when a replay has ended.
    void EnableSettingControls(bool enabled);
    // Validates the pickers and fills the request; false after the refusal was shown.
    bool ValidatePlayback(PlaybackRequest& request);
    void SavePlaybackSettings();

    const ContractCodeName& GetContract() const { return contract_; }
    const AutoTradeParam& GetPlaybackSettings() const { return settings_; }
    bool IsRestartNeeded() const { return restartNeeded_; }
    bool IsAutoOrders() const { return autoOrders_; }

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter& dc) override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    bool OnClose() override;
    void OnDestroy() override;
    // Enter and Escape never end the panel.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void LoadPlaybackStrategySettings();
    void SetDateFromText(int pickerId, const std::string& text);
    int CheckedSpeedIndex() const; // 0..5, -1 none
    void Send(const char16_t* text, std::intptr_t wParam = 0, const PlaybackRequest* request = nullptr,
              const AutoTradeParam* settings = nullptr);
    void OnStart();
    void OnRestart();
    void OnStepBack();
    void OnStop();
    void OnAutoOrders();
    void OnSettings();
    void OnPickContract();
    void OnPickPeriod();

    ui::Wnd* mainWindow_;
    ContractCodeName contract_;
    bool restartNeeded_ = true;
    AutoTradeParam settings_;
    bool autoOrders_ = false;
    SettingsDialog settingsDialog_;
    std::function<void()> onClosed_;
};
