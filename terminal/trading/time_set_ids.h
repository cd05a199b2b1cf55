#pragma once

// The control ids of dialog 7600, the test-time settings that both the model order box and the
// editor's preview open: one table, so the two dialogs cannot drift apart.
struct TimeSetIds {
    static constexpr int kIdd = 7600;
    enum : int {
        kIdOk = 7601,
        kIdCancel = 7602,
        kIdLots = 7603,
        kIdLotsSpin = 7604,
        kIdRatio = 7605,
        kIdRatioSpin = 7606,
        kIdFixedMode = 7607,
        kIdAutoMode = 7608,
        kIdTestDate1 = 7609,
        kIdTestDate2 = 7610,
        // The five windows' starts (trading, three filters, close-out), then their ends.
        kIdTradeStart = 7611,
        kIdFilter1Start = 7612,
        kIdFilter2Start = 7613,
        kIdFilter3Start = 7614,
        kIdCloseStart = 7615,
        kIdTradeEnd = 7616,
        kIdFilter1End = 7617,
        kIdFilter2End = 7618,
        kIdFilter3End = 7619,
        kIdCloseEnd = 7620,
    };
    static constexpr int kWindows = 5;
    static constexpr int kPickerCount = 2 + 2 * kWindows;

    // The picker of text i in the dialog's order: the two dates, then each window's start and end.
    static constexpr int PickerId(int text) {
        if (text < 2) return kIdTestDate1 + text;
        const int window = (text - 2) / 2;
        return ((text - 2) % 2 == 0 ? kIdTradeStart : kIdTradeEnd) + window;
    }
};
