#pragma once

// The base of every order box: a small borderless window on a painted background that shows one
// contract, its lots and add-price and one kind of order, keeps the live prices on its buttons
// and turns a click into a TradeVar for the trading core's order entry. The main window owns the
// boxes (message 15003); a box asks it to close it or to put a box of another kind in its place.

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "records/tick_record.h"
#include "terminal/orderboxes/order_box_messages.h"
#include "terminal/quotes/contract_text.h"
#include "trading/orders/trade_var.h"
#include "ui/dialog.h"
#include "ui/font.h"

class QPainter;

namespace ui {
class ComboBox;
}

// The pictures of the boxes (resource ids).
enum OrderBoxBitmap : int {
    kBmpBoxBackground = 6035,       // 378 x 234, kinds 0-8
    kBmpBoxBackgroundPolicy = 6033, // 378 x 268, kind 9
    kBmpBoxBackgroundModel = 6032,  // 378 x 329, kind 10
    kBmpBoxClose = 6002,
    kBmpBoxLocked = 6003,
    kBmpBoxMinimize = 6004,
    kBmpBoxWindow = 6005,
    kBmpBoxUnlocked = 6006,
    kBmpBoxChosen = 6007,
    kBmpBoxNotChosen = 6008,
    kBmpBoxLockGrey = 316,
};

// The price field of the ladder step (kind 6): it never steps down to 0.
inline constexpr int kIdLadderStepField = 6621;

// One arrow step of a price field: off the tick grid the value lands on the neighbouring grid
// price in the direction of the step, on the grid it moves by one tick; never below 0, and the
// ladder step never 0 (one tick instead). `delta` 0 leaves a grid value as it is.
double OrderBox_StepPrice(double value, double tick, int decimals, int delta, bool ladderStep);

// The condition list's eight items (each begins with two blanks) and the T+1 list.
const std::vector<QString>& OrderBox_ConditionItems();
const std::vector<QString>& OrderBox_TPlusOneItems();

// The description of a conditional order of `kind` (0-8) from its texts in order; empty for
// another kind.
QString OrderBox_Description(int kind, const std::vector<QString>& texts);

// Ids of the controls every box has, by which the shared handlers find them.
struct OrderBoxControls {
    int contract = 0;     // edit showing the code
    int picker = 0;       // "..."
    int contractLock = 0; // picture button
    int lots = 0;         // edit
    int lotsSpin = 0;     // integer spin of the lots
    int lotsLock = 0;     // picture button
    int condition = 0;    // combo box of the eight kinds
    int addPrice = 0;     // edit (ticks)
    int addPriceSpin = 0; // integer spin
    int minimize = 0;     // frame buttons
    int frameMiddle = 0;
    int close = 0;
    int mode = 0; // "手动", disabled
};

class COrderBaseDlg : public ui::Dialog {
public:
    static constexpr int kPriceTimer = 1500;
    static constexpr int kPriceTimerMs = 200;

    // `mainWindow` receives the box's requests (15003, 15001, 15004); `params` is the record of
    // the box that asked for this one, or none.
    COrderBaseDlg(const ui::DialogTemplate& tpl, BoxKind kind, const OrderBoxControls& controls,
                  const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);
    ~COrderBaseDlg() override;

    BoxKind Kind() const { return kind_; }
    std::int32_t BoxKey() const { return boxKey_; }
    const OrderBoxControls& Controls() const { return ids_; }

    // The contract the box trades; the main window stores a pair here before SetContract(pair, 1).
    ContractCodeName Contract() const { return {contractName_, contractCode_}; }
    void StoreContract(const ContractCodeName& contract);
    // Parked by the main window while every box shows another contract.
    ContractCodeName& SavedContract() { return savedContract_; }
    const std::string& SubscribedCode() const { return subscribedCode_; }
    const OrderBoxParams& CarriedParams() const { return carried_; }
    bool IsContractLocked() const { return contractLocked_; }
    bool IsLotsLocked() const { return lotsLocked_; }
    double PriceTick() const { return priceTick_; }
    int Decimals() const { return decimals_; }

    // A contract chosen elsewhere in the terminal: ignored by a locked box and for the code it
    // holds; outside history playback a main alias becomes its contract.
    void ChangeContract(const ContractCodeName& contract);

    // The box shows a tick on its buttons (only the snapshot calls it).
    virtual void OnMarketData(const TickRecord& tick);
    // Takes over the contract already stored in its fields; flag 1 also adapts to the environment.
    virtual void SetContract(const ContractCodeName& contract, int flag);
    virtual void UpdateForEnvironment();

    // The message box of the boxes: "温馨提示" with the exclamation icon.
    void Tell(const QString& text);

protected:
    // --- Operations of the members ---
    void InitFromParams();
    void SetBoldFont(int id);
    static void FillCombo(const std::vector<QString>& texts, ui::ComboBox& combo, int index);
    void PlaceWindow();
    // Price tick and decimals of a non-empty code; `text` into the control unless it is null.
    void LoadContractFormat(int id, const std::string& code, const char* text);
    void TakeQuoteSnapshot(const std::string& code);
    // The best price of the side (1 buy: ask, 2 sell: bid); an empty code leaves it.
    void GetBestPrice(double& price, int side);
    bool IsQuoteMissing() const { return quoteMissing_; }
    void FillPriceFromQuote(int fieldId);
    void StepPrice(int delta, int fieldId);
    void SubscribeQuotes(const std::string& code);
    void ToggleContractLock();
    void ToggleLotsLock();
    void ToggleOpenClose(int openId, int closeId);
    void SaveParams(int homeKind, int tPlusOneIndex);
    void RequestBox(int kind);
    void CloseBox();
    // The first step of a submit: contract and lots present, add-price read.
    bool ValidateOrder(TradeVar& order, std::string& addPriceText);
    // The memo of a conditional order of `kind` (0-8) from its texts, and its list kinds.
    void DescribeOrder(TradeVar& order, int kind, const std::vector<QString>& texts);
    void SubmitOrder(TradeVar& order);
    void RefreshPriceCaptions(int buyId, int sellId);
    void EnableContractPicker();
    // The close of the newest bar (the last price); 0 without one.
    double LastPrice() const;
    QString PriceText(double price) const;
    // The contract picker; true when a contract was chosen (it is stored and shown).
    bool PickContract();
    // The price spin of a field: from the last price on an empty field, then one step.
    void MapPriceSpin(int spinId, int fieldId);
    // The shared set-up: fonts, pictures, spins, the condition list at the box's own kind.
    void SetUpCommonControls();
    // A condition box's change of kind, and its close (back to the box it came from).
    void OnConditionChanged(int tPlusOneIndex);
    void ReturnHome();

    // --- Window dressing ---
    void ShapeWindowFromBitmap(int bitmapId);
    void DrawBackground(QPainter& dc);
    void FrameControl(QPainter& dc, int id, int extra);
    void MinimizeBox();

    bool OnInitDialog() override;
    void OnPaint(QPainter& dc) override;
    void OnOK() override {}     // a box is closed by its close button only
    void OnCancel() override {} // (Enter and Escape leave it open)
    ui::CtlColors OnCtlColor(ui::Wnd& control, ui::CtlColorKind kind) override;

    // The member's own set-up, run by OnInitDialog before the window is placed.
    virtual void SetUpControls() = 0;
    // The price fields of the contract, emptied when it changes.
    virtual std::vector<int> PriceFields() const = 0;
    // The condition list's change and the close button: by default those of a condition box.
    virtual void OnConditionSelected() { OnConditionChanged(-1); }
    virtual void OnCloseButton() { ReturnHome(); }
    virtual int BackgroundBitmap() const { return kBmpBoxBackground; }
    // The controls framed on the background: id and extra width (17 for fields with a spin).
    virtual std::vector<std::pair<int, int>> FramedControls() const = 0;

    bool contractLocked_ = false;
    bool lotsLocked_ = false;
    bool openChosen_ = true;
    bool closeChosen_ = false;
    std::string contractName_; // GBK
    std::string contractCode_; // GBK
    TickRecord snapshot_{};

private:
    void SetLockPicture(int id, int bitmap);

    const BoxKind kind_;
    const OrderBoxControls ids_;
    ui::Wnd* mainWindow_;
    std::int32_t boxKey_;
    std::int32_t requestedLeft_;
    std::int32_t requestedTop_;
    std::int32_t requestedBottom_;
    double priceTick_ = 0;
    int decimals_ = 0;
    bool quoteMissing_ = false;
    ContractCodeName savedContract_;
    OrderBoxParams carried_;
    std::string subscribedCode_;
    std::string lastRequestedCode_;
    QImage background_;
    ui::LogFont boldFont_;
};
