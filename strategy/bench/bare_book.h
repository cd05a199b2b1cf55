#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The trading core's simulated road without the suite, the limit the history-run benchmark sets
// ours against: orders wait for the next quote, a buy fills at the ask when its limit reaches it
// and a sell at the bid, each fill is kept with its trade number, the position keeps its volume
// and average price, and each close books its profit, commission and a money-curve point.
// Directions are the strategy callbacks' (1 buy to open, 2 buy to close, 3 sell to open, 4 sell
// to close); one contract, one lot at a time.
class BareBook {
public:
    struct Fill {
        int direction;
        double price;
        int volume;
        double time;
        std::string tradeNo;
    };
    struct CurvePoint {
        double money;
        double time;
    };

    BareBook(double pointValue, double commissionRate, double startMoney)
        : pointValue_(pointValue), commissionRate_(commissionRate), money_(startMoney) {}

    // An order at the strategy's price, chased by `chase` in the order's direction.
    void Send(int direction, double price, double chase, double time) {
        const bool buy = direction == 1 || direction == 2;
        pending_.push_back({direction, buy ? price + chase : price - chase, time});
    }

    // A quote: every order sent before it whose limit reaches the best price fills there.
    void Quote(double time, double bid, double ask) {
        std::size_t kept = 0;
        for (const Order& order : pending_) {
            const bool buy = order.direction == 1 || order.direction == 2;
            const bool fills =
                order.time < time && (buy ? order.price - ask > -1e-5 : order.price - bid < 1e-5);
            if (fills)
                Book(order.direction, buy ? ask : bid, time);
            else
                pending_[kept++] = order;
        }
        pending_.resize(kept);
    }

    const std::vector<Fill>& Fills() const { return fills_; }
    const std::vector<CurvePoint>& Curve() const { return curve_; }

private:
    struct Order {
        int direction;
        double price;
        double time;
    };

    void Book(int direction, double price, double time) {
        fills_.push_back({direction, price, 1, time, "T" + std::to_string(++tradeNo_)});
        const double commission = price * pointValue_ * commissionRate_;
        money_ -= commission;
        const bool opens = direction == 1 || direction == 3;
        if (opens) {
            long_ = direction == 1;
            averagePrice_ = (averagePrice_ * volume_ + price) / (volume_ + 1);
            ++volume_;
            return;
        }
        const double points = long_ ? price - averagePrice_ : averagePrice_ - price;
        money_ += points * pointValue_;
        if (--volume_ == 0) averagePrice_ = 0;
        curve_.push_back({money_, time});
    }

    double pointValue_, commissionRate_, money_;
    std::vector<Order> pending_;
    std::vector<Fill> fills_;
    std::vector<CurvePoint> curve_;
    std::int64_t tradeNo_ = 0;
    bool long_ = true;
    int volume_ = 0;
    double averagePrice_ = 0;
};
