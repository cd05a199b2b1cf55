#pragma once

// What the order boxes and the main window tell each other: the box kinds, the request to open,
// replace or close a box (15003), the record a box hands to the box that replaces it, the quote
// subscription of a box (15004) and the report of an accepted conditional order (15001 code 7).

#include <cstdint>
#include <optional>
#include <string>

#include "ui/message.h"

// The kinds of order box; the index of a box's condition list is the kind that serves it.
enum BoxKind : std::int32_t {
    kBoxClose = -1,
    kBoxManual = 0,       // CPlaceAnOrderDlg
    kBoxLimitReverse = 1, // CPaoCusConBhDlg
    kBoxBreakoutOpen = 2, // CPaoBreakoutOpenDlg
    kBoxBreakReverse = 3, // CPaoBreakReversePosition
    kBoxTwoLimitProfit = 4,
    kBoxOpenWithProfit = 5,
    kBoxRundleProfit = 6,
    kBoxTimedSend = 7,
    kBoxTrackProfit = 8,
    kBoxPolicy = 9,
    kBoxModel = 10,
};
inline constexpr int kBoxKindLast = kBoxModel;

// Message 15003: open (kind 0-10), replace or close (kind -1) the box under the key.
struct OrderBoxRequest {
    std::int32_t kind = kBoxClose;
    std::int32_t boxKey = -1;
    // Screen position of the new box; all zero centres it.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t spare1 = -1;
    std::int32_t spare2 = -1;
    std::string code; // GBK; the contract of a new manual box
};

// The settings a box hands to the box of another kind that takes its place.
struct OrderBoxParams {
    bool valid = false; // filled by a box
    std::string code;   // GBK
    std::string name;   // GBK
    bool contractLock = false;
    std::int32_t lots = 1;
    bool lotsLock = false;
    std::int32_t tPlusOneIndex = 0;
    std::int32_t homeKind = 0; // the kind a condition box returns to when it is closed
    std::string addPrice;      // the text of the add-price field (ticks)
};

// The request travels with a copy of the record, so nothing points into a box that the request
// itself destroys.
struct OrderBoxMessage {
    OrderBoxRequest request;
    std::optional<OrderBoxParams> params;
};

// Message 15004: a box changes its quote subscription (an empty code on either side: none).
struct PaoMarketSub {
    std::int32_t boxKey = -1;
    std::string previousCode;
    std::string newCode;
};

inline constexpr ui::Message<15003, OrderBoxMessage> kMsgOrderBox;
inline constexpr ui::Message<15004, PaoMarketSub> kMsgPaoMarketData;
// 15001, the control message (its number is also that of the curve control's reports).
inline constexpr ui::Message<15001, void, 7> kMsgConditionOrderAccepted;
