#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// The rows of the combination list: one per group, 13 texts (GBK), ranked by the score, the
// best 1000 kept, sorted by four keys.

inline constexpr std::size_t kGroupColumns = 13;
inline constexpr std::size_t kKeptGroups = 1000;
enum GroupColumn : std::size_t {
    kGroupPosition = 0,
    kGroupName = 1,
    kGroupNetRatio = 4,
    kGroupAnnualReturn = 5,
    kGroupDrawdown = 9,
    kGroupScore = 10,
};

struct GroupRow {
    int number = 0;   // the group's place in the combination list, from 1
    double score = 0; // the number of its score text
    std::array<std::string, kGroupColumns> texts;
};

// The column titles of the combination list.
const std::array<const char*, kGroupColumns>& Group_ResultColumns();

// The decimal number a cell's text begins with ("12.50 %" is 12.5, "-3.00 %" -3); 0 for none.
double Group_LeadingNumber(const std::string& text);

// The ranking: the higher score first; of equal scores the group made first.
bool Group_RanksBefore(const GroupRow& a, const GroupRow& b);

// The lowest score the shown rows can still take, shared by a run's workers that each keep as
// many rows as are shown: once one keeps a full set, a score below its worst is beaten by all of
// them, whichever worker made it.
class KeptBar {
public:
    double Score() const { return score_.load(std::memory_order_relaxed); }
    // Only raised; a reader that sees an older bar does the work the newer one would spare.
    void Raise(double score);
    void Reset() { score_.store(-std::numeric_limits<double>::infinity(), std::memory_order_relaxed); }

private:
    std::atomic<double> score_{-std::numeric_limits<double>::infinity()};
};

// The best rows of one worker: a group whose score cannot enter them, or that the run's bar
// refuses, is never given texts.
class BestGroups {
public:
    explicit BestGroups(std::size_t limit = kKeptGroups, KeptBar* bar = nullptr) : limit_(limit), bar_(bar) {}
    bool Admits(double score, int number) const;
    void Add(GroupRow row);
    std::vector<GroupRow> Take();
    std::size_t Size() const { return heap_.size(); }

private:
    std::size_t limit_;
    KeptBar* bar_;
    std::vector<GroupRow> heap_; // the worst kept row on top
};

// The shown list of a finished run from the workers' rows: ranked, the best 1000, each row's
// first column its position from 1.
std::vector<GroupRow> Group_RankResults(std::vector<std::vector<GroupRow>> lists);

// The four sorts of the list's buttons: 1 net value, 2 annual return, 3 drawdown (ascending),
// 4 score, the numbers of the texts compared; positions are written anew. Other keys: false.
bool Group_SortResults(std::vector<GroupRow>& rows, int key);
