/*
 * Keeps the best rows of each worker in a bounded heap, merges the workers' rows into the shown
 * list and sorts that list by a chosen column. Admits lets a worker test a score before it builds
 * a row, Add keeps the row and may raise the bar the workers share, and Take hands the rows to
 * Group_RankResults.
 */
#include "evaluation/combination/group_rows.h"

#include <algorithm>
#include <charconv>

namespace {

void Renumber(std::vector<GroupRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].texts[kGroupPosition] = std::to_string(i + 1);
}

} // namespace

const std::array<const char*, kGroupColumns>& Group_ResultColumns() {
    static const std::array<const char*, kGroupColumns> titles = {
        "序号", "组合名称", "初始资金", "最终净值", "净值", "年收益率", "总收益率",
        "胜率", "盈亏比", "最大回撤", "综合评分", "手续费", "回撤时间"};
    return titles;
}

double Group_LeadingNumber(const std::string& text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    // from_chars accepts a minus but no plus, so " +12.50 %" is read from the 1 on as 12.5.
    if (text[at] == '+') ++at;
    double value = 0;
    // from_chars: a decimal point whatever the process's locale.
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

bool Group_RanksBefore(const GroupRow& a, const GroupRow& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.number < b.number;
}

void KeptBar::Raise(double score) {
    double bar = score_.load(std::memory_order_relaxed);
    // A failed exchange reloads `bar`. If 70 is offered over 60 while another worker stores 75,
    // the loop sees 75 and leaves it.
    while (score > bar && !score_.compare_exchange_weak(bar, score, std::memory_order_relaxed)) {
    }
}

bool BestGroups::Admits(double score, int number) const {
    // Only a strictly lower score is refused: an equal one can still win by its smaller number.
    if (bar_ != nullptr && score < bar_->Score()) return false;
    if (heap_.size() < limit_) return true;
    // Must come before heap_.front(), because with a limit of 0 the heap is empty.
    if (limit_ == 0) return false;
    GroupRow probe;
    probe.score = score;
    probe.number = number;
    return Group_RanksBefore(probe, heap_.front());
}

void BestGroups::Add(GroupRow row) {
    if (!Admits(row.score, row.number)) return;
    if (heap_.size() == limit_) {
        // With Group_RanksBefore as the heap's "less", the row that ranks last is on top and is
        // the one dropped.
        std::pop_heap(heap_.begin(), heap_.end(), Group_RanksBefore);
        heap_.pop_back();
    }
    heap_.push_back(std::move(row));
    std::push_heap(heap_.begin(), heap_.end(), Group_RanksBefore);
    // Raised only by a full heap; before that, a lower score could still be among the shown rows.
    if (bar_ != nullptr && heap_.size() == limit_) bar_->Raise(heap_.front().score);
}

std::vector<GroupRow> BestGroups::Take() {
    std::vector<GroupRow> rows = std::move(heap_);
    heap_.clear();
    return rows;
}

std::vector<GroupRow> Group_RankResults(std::vector<std::vector<GroupRow>> lists) {
    std::vector<GroupRow> shown;
    for (std::vector<GroupRow>& list : lists)
        std::move(list.begin(), list.end(), std::back_inserter(shown));
    const std::size_t kept = std::min(shown.size(), kKeptGroups);
    // Only the first `kept` places are put in order, as the rest is cut off: two full workers give
    // 2000 rows, of which 1000 stay.
    std::partial_sort(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(kept), shown.end(),
                      Group_RanksBefore);
    shown.resize(kept);
    Renumber(shown);
    return shown;
}

bool Group_SortResults(std::vector<GroupRow>& rows, int key) {
    std::size_t column = 0;
    bool descending = true;
    switch (key) {
    case 1: column = kGroupNetRatio; break;
    case 2: column = kGroupAnnualReturn; break;
    case 3: column = kGroupDrawdown; descending = false; break;
    case 4: column = kGroupScore; break;
    default: return false;
    }
    // Rows with equal numbers keep the order they had before this sort.
    std::stable_sort(rows.begin(), rows.end(), [&](const GroupRow& a, const GroupRow& b) {
        const double x = Group_LeadingNumber(a.texts[column]), y = Group_LeadingNumber(b.texts[column]);
        return descending ? x > y : x < y;
    });
    Renumber(rows);
    return true;
}
