#include <gtest/gtest.h>

#include "strategy/progress_map.h"

namespace {

TEST(ProgressMap, CountsOnlyRunsWithAMaximumAndStopsThere) {
    Pm_AddProgress(501); // unknown: an entry at 0 / 0 that does not count
    EXPECT_EQ(Pm_GetProgress(501).current, 0);
    EXPECT_EQ(Pm_GetProgress(501).maximum, 0);
    Pm_SetProgressMax(502, 2);
    for (int i = 0; i < 3; ++i)
        Pm_AddProgress(502);
    EXPECT_EQ(Pm_GetProgress(502).current, 2);
    EXPECT_EQ(Pm_GetProgress(501).current, 0); // runs count apart
}

} // namespace
