#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of an order drawn on a chart: a position line (kind 0 long, 1 short) or a draw-line
// order (kinds 2-15). It travels by address inside the process; a copy takes every field.
struct LineOrder {
    std::uint32_t kind = 0;
    double price = 0;
    int volume = 0;
    std::uint8_t active = 0; // 1 while the order behind the line is armed
    int orderRef = 0;
    std::string code; // GBK
    int addPriceTicks = 2;
};

// One contract's lines in the line-order store.
struct CodeLineOrders {
    std::string code;
    LineOrder longLine;
    LineOrder shortLine;
    std::vector<LineOrder> orders; // in arrival order
};

// The label of a draw-line order ("买3手 3521.0"), GBK; empty for a kind without one. Prices show
// `decimals` decimals.
std::string LineOrder_Label(std::uint32_t kind, int volume, double price, int decimals);

// The label of a position line ("多单3手 3521.0"), GBK.
std::string LineOrder_PositionLabel(bool isLong, int volume, double price, int decimals);
