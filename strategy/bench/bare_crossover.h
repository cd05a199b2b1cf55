#pragma once

#include <cstddef>
#include <vector>

// A moving-average crossover without the suite, the limit the benchmarks set ours against:
// averages valid once their window is full, a cross when the fast average lies above (below)
// the slow one beyond the formulas' tolerance and did not on the bar before. On a cross up it
// buys one lot (closing a short first when it reverses); on a cross down it sells short (closing
// the long first) when it reverses, else only closes a long it holds. Each order goes to
// `send(direction, price)` with the order directions of the strategy callbacks (1 buy to open,
// 2 buy to close, 3 sell to open, 4 sell to close).
template <typename Send>
class BareCrossover {
public:
    BareCrossover(std::size_t fast, std::size_t slow, bool reverses, Send send)
        : fast_(fast), slow_(slow), reverses_(reverses), closes_(slow + 1), send_(send) {}

    void Bar(double close) {
        const std::size_t ring = closes_.size(); // the newest close and the one leaving the window
        closes_[count_ % ring] = close;
        ++count_;
        fastSum_ += close;
        slowSum_ += close;
        if (count_ > fast_) fastSum_ -= closes_[(count_ - 1 - fast_) % ring];
        if (count_ > slow_) slowSum_ -= closes_[(count_ - 1 - slow_) % ring];
        if (count_ < slow_) return;
        const double difference = fastSum_ / static_cast<double>(fast_) - slowSum_ / static_cast<double>(slow_);
        if (havePrevious_) {
            if (difference > kTolerance && previous_ <= kTolerance) Up(close);
            if (difference < -kTolerance && previous_ >= -kTolerance) Down(close);
        }
        previous_ = difference;
        havePrevious_ = true;
    }

private:
    static constexpr double kTolerance = 1e-5;

    void Up(double price) {
        if (position_ < 0) send_(2, price);
        send_(1, price);
        position_ = 1;
    }
    void Down(double price) {
        if (position_ > 0) send_(4, price);
        if (reverses_) send_(3, price);
        position_ = reverses_ ? -1 : 0;
    }

    std::size_t fast_, slow_;
    bool reverses_;
    std::vector<double> closes_;
    Send send_;
    std::size_t count_ = 0;
    double fastSum_ = 0, slowSum_ = 0, previous_ = 0;
    bool havePrevious_ = false;
    int position_ = 0;
};
