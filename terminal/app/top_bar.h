#pragma once

// The top bar: the 60-pixel strip at the top of the main window. Its upper half is the
// window's caption (user line, clock with the day's commodity profit, contact line, window
// buttons); its lower half holds 合约订阅 and one button per quick contract, captioned with the
// contract's name and, once ticks come, its last price with an up or down arrow.

#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "records/tick_record.h"
#include "terminal/controls/buttons.h"
#include "terminal/quotes/contract_text.h"
#include "ui/wnd.h"

// Ticks handed from the top-bar thread to the bar's window thread.
inline constexpr ui::Message<ui::WM_USER + 151> kMsgTopBarTicks;

class CDlgMenu : public ui::Wnd {
public:
    static constexpr int kHeight = 60;
    static constexpr int kIdSubscribe = 5000;
    static constexpr int kFirstContractId = 5001;
    static constexpr int kLastContractId = 5043;
    static constexpr int kIdUserName = 1313;
    static constexpr int kIdClose = 1007;
    static constexpr int kIdMinimise = 1008;
    static constexpr int kIdMaximise = 1009;
    static constexpr int kIdHelp = 8654;
    static constexpr int kClockTimer = 1;

    // What the bar asks of the main window.
    struct Host {
        std::function<void(const ContractCodeName&)> contractPicked; // notification 3026
        std::function<void()> close;
        std::function<void()> minimise;
        std::function<void()> maximise; // 15001 code 5
    };

    explicit CDlgMenu(Host host);
    ~CDlgMenu() override;

    // The top-bar thread's tick: the newest of each quick contract is handed to the window
    // thread, once per wake of it; no button is touched here, and other contracts cost nothing.
    void OnQuickContractTick(const TickRecord& tick);
    // The ticks handed over, applied (the window thread; also run by the posted message).
    void ApplyTicks();
    void OpenContractSubscription();
    void SetQuickContracts(const std::vector<ContractCodeName>& pairs);
    // As a click of quick-contract button `id`.
    void OnContractClick(int id);

    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& Codes() const { return codes_; }
    // The quick-contract buttons in list order.
    std::vector<CXPButton*> ContractButtons() const;
    CXPButton* UserNameButton() const { return userName_.get(); }
    QString UserLine() const { return userLine_; }
    QString ClockLine() const { return clockLine_; }
    const std::map<std::string, std::string>& Subscriptions() const { return subscriptions_; }
    // One pass of timer 1 (tests drive it in place of the clock): the clock line's place is
    // painted again when its text changed, nothing else.
    void OnTimer(int id) override;

protected:
    int OnCreate() override;
    void OnPaint(QPainter& dc) override;
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;
    bool OnCommand(int id, int code) override;

private:
    struct ButtonEntry {
        std::string name;
        std::string code;
        QString caption;
        std::unique_ptr<CXPButton> button;
    };
    std::unique_ptr<CXPButton> MakeButton(int id, const QString& caption, const QRect& rect,
                                          int tenthsOfPoint);
    void CreateWindowButtons();
    void PlaceButtons();
    void RelabelButtons();
    QString CaptionOf(const std::string& code) const;
    void ApplyTick(const TickRecord& tick);
    // Where the clock line stands in the caption strip for the window's width.
    QRect ClockPlace() const;
    int ContactLeft(const QRect& clock) const;

    Host host_;
    std::vector<std::string> names_;
    std::vector<std::string> codes_;
    std::vector<ButtonEntry> entries_;
    std::map<std::string, QString> lastCaptions_; // by code, kept across relabelling
    std::map<std::string, std::string> subscriptions_;
    std::unique_ptr<CXPButton> subscribe_;
    std::unique_ptr<CXPButton> userName_;
    std::vector<std::unique_ptr<CXPButton>> windowButtons_;
    // Shared with the top-bar thread: the quick contracts, the newest tick of each not yet
    // applied, whether the window thread has been woken for them, the window to wake.
    struct Handover {
        std::mutex mutex;
        std::set<std::string, std::less<>> codes;
        std::map<std::string, TickRecord, std::less<>> newest;
        bool woken = false;
        ui::Hwnd window = 0;
    };
    Handover handover_;
    QString userLine_;
    QString clockLine_;
    QString contactLine_;
    QString profitLabel_;
    int ticks_ = 0;
};
