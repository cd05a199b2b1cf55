#pragma once

// The settings dialogs of automatic trading: "智能全自动—启动设置" for a strategy model the list
// panel is about to load (start mode) or the model run window changes (modify mode), its desk
// form "智能全自动—设置" for a strategy the evaluation desk adds, and the two time-setting dialogs
// of the strategy-style and model order boxes.

#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "foundation/user_settings.h"
#include "refdata/reference_records.h"
#include "terminal/trading/time_set_ids.h"
#include "trading/orders/auto_trade_model.h"
#include "ui/dialog.h"

class CAutoTradeDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8200;
    enum : int {
        kIdContract = 8201,
        kIdPickContract = 8202,
        kIdStrategy = 8203,
        kIdPickStrategy = 8236,
        kIdCycle = 8234,
        kIdCycleSpin = 8235,
        kIdCycleUnit = 8238,
        kIdTradeMode = 8227,
        kIdFixedLots = 8204,
        kIdStrategyLots = 8205,
        kIdLots = 8206,
        kIdLotsSpin = 8207,
        kIdChase = 8210,
        kIdChaseSpin = 8211,
        kIdUseDates = 8239,
        kIdDate1 = 8212,
        kIdDate2 = 8213,
        kIdUseTradeTime = 8240,
        kIdTradeTime1 = 8214,
        kIdTradeTime2 = 8215,
        kIdUseFilter1 = 8241,
        kIdFilter1 = 8216,
        kIdFilter2 = 8217,
        kIdUseFilter2 = 8242,
        kIdFilter3 = 8218,
        kIdFilter4 = 8219,
        kIdUseFilter3 = 8243,
        kIdFilter5 = 8220,
        kIdFilter6 = 8221,
        kIdCloseEveryDay = 8244,
        kIdSellTime = 8222,
        kIdCloseEndDay = 8245,
        kIdEndCloseTime = 8223,
        kIdCancelSeconds = 8224,
        kIdCancelSpin = 8225,
        kIdRepeat = 8226,
        kIdRepeatNum = 8228,
        kIdRepeatSpin = 8229,
        kIdMaxPosition = 8230,
        kIdMaxPositionSpin = 8231,
        kIdSameDirection = 8247,
        kIdSameDirectionSpin = 8248,
        kIdDeviation = 8237,
        kIdDeviationSpin = 8246,
        kIdConfirm = 8232,
        kIdCancel = 8233,
        kIdHint = 1154,
        // The desk form's window check boxes.
        kIdDeskUseTradeTime = 8251,
        kIdDeskUseFilter1 = 8252,
        kIdDeskUseFilter2 = 8253,
        kIdDeskUseFilter3 = 8254,
        kIdDeskCloseEveryDay = 8255,
    };

    explicit CAutoTradeDlg(ui::Wnd* parent = nullptr);

    // The evaluation desk's form: contract, strategy, period, lots, chase and the trading, filter
    // and close-out windows; the pickers are the shared dialogs library's and the settings live
    // in the user's AssaydeskATGC.json.
    struct DeskForm {};
    CAutoTradeDlg(DeskForm, ui::Wnd* parent = nullptr);

    // Modify mode for model `modelIndex` with its current parameters; before the dialog runs.
    void SetModifyMode(std::size_t modelIndex, const trading::AutoTradeModel& record);
    // After OK: the confirmed parameters (window times as seconds since local midnight).
    trading::AutoTradeModel GetAutoTradeParam() const { return record_; }

protected:
    bool OnInitDialog() override;
    ui::CtlColors OnCtlColor(ui::Wnd& control, ui::CtlColorKind kind) override;

private:
    void LoadValues();
    void LoadDeskValues();
    void OnPickStrategy();
    void OnPickContract();
    void OnDeskPickStrategy();
    void OnDeskPickContract();
    // Takes the chosen strategy's settings file; a contract it names replaces the chosen one.
    void TakeStrategySettings(const std::string& name, bool realCode);
    void OnUnitChanged();
    void OnCycleSpin(int delta);
    void OnWindowChecks();
    void OnConfirm();
    void OnDeskConfirm();
    // The strategy, the contract and the period into `r`; false after the message of the first
    // that is refused (in playback the first two are not asked for).
    bool ReadHead(trading::AutoTradeModel& r, bool playback);
    // False, after its message, when the period does not fit its unit.
    bool CheckCycle(int cycle, int unit);
    void ShowCycle(std::int32_t cycle, std::int32_t cycleType);

    std::string contractName_;
    std::string contractCode_;
    trading::AutoTradeModel record_;
    bool desk_ = false;
    // The desk form's copies of the instrument and formula catalogues, handed to the pickers.
    GoodsMap goods_;
    ExchangeProductList products_;
    ProductKindMap contracts_;
    std::vector<FormulaCategory> formulas_;
    bool modify_ = false;
    std::size_t modelIndex_ = 0;
    PreviewKlineParam preview_;
    bool previewLoaded_ = false;
    QFont buttonFont_;
    QFont hintFont_;
};

// "智能全自动—设置": the parameters of market playback runs. The contract and the strategy come from
// the playback itself; the dialog edits lots, chase, the windows, position limits, the deviation
// and the starting capital.
class CMpIntellSetDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8400;
    enum : int {
        kIdContract = 8401,
        kIdPickContract = 8402,
        kIdStrategy = 8403,
        kIdPickStrategy = 8436,
        kIdCycle = 8434,
        kIdCycleSpin = 8435,
        kIdCycleUnit = 8438,
        kIdTradeMode = 8427,
        kIdFixedLots = 8404,
        kIdStrategyLots = 8405,
        kIdLots = 8406,
        kIdLotsSpin = 8407,
        kIdChase = 8410,
        kIdChaseSpin = 8411,
        kIdUseTradeTime = 8451,
        kIdTradeTime1 = 8414,
        kIdTradeTime2 = 8415,
        kIdUseFilter1 = 8452,
        kIdFilter1 = 8416,
        kIdFilter2 = 8417,
        kIdUseFilter2 = 8453,
        kIdFilter3 = 8418,
        kIdFilter4 = 8419,
        kIdUseFilter3 = 8454,
        kIdFilter5 = 8420,
        kIdFilter6 = 8421,
        kIdCloseEveryDay = 8455,
        kIdSellTime = 8422,
        kIdMaxPosition = 8456,
        kIdMaxPositionSpin = 8457,
        kIdSameDirection = 8458,
        kIdSameDirectionSpin = 8459,
        kIdDeviation = 8412,
        kIdDeviationSpin = 8413,
        kIdCapital = 8408,
        kIdConfirm = 8432,
        kIdCancel = 8433,
    };

    // `capital` is the playback starting capital the dialog shows and, after OK, overwrites;
    // `playbackCode` the contract of a history playback (shown only).
    CMpIntellSetDlg(std::int32_t& capital, std::string playbackCode, ui::Wnd* parent = nullptr);

    // After OK: the confirmed parameters (window times as seconds since local midnight).
    trading::AutoTradeModel GetAutoTradeParam() const { return record_; }

protected:
    bool OnInitDialog() override;

private:
    void LoadValues();
    void OnPicker();
    void OnWindowChecks();
    void OnConfirm();

    std::int32_t& capital_;
    std::string playbackCode_;
    trading::AutoTradeModel record_;
    QFont buttonFont_;
};

// "评测时间设置": the test dates, trading hours, three filter windows, the close-out window and
// the position mode of the model order box.
class COrderAutoSetDlg : public ui::Dialog, public TimeSetIds {
public:
    explicit COrderAutoSetDlg(ui::Wnd* parent = nullptr);

    // After OK: the two dates, then each window's start and end, as texts.
    const std::vector<QString>& Texts() const { return texts_; }
    const QString& ModeText() const { return modeText_; }
    int Lots() const { return lots_; }
    int Ratio() const { return ratio_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<QString> texts_;
    QString modeText_;
    int lots_ = 0;
    int ratio_ = 0;
};

// "交易时间设置": pickers only; both buttons just end it.
class COrderSemiSetDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7500;
    enum : int { kIdOk = 7501, kIdCancel = 7502 };

    explicit COrderSemiSetDlg(ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
