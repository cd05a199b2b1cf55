#pragma once

#include <gtest/gtest.h>

#include <string>

#include "charts/kline/graph_colors.h"
#include "platform/program_dir.h"
#include "ui/testing.h"

// Charts painted as the terminal paints them: the program folder is the build's install tree,
// with its colour scheme and marker bitmaps.
class InstalledChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        platform::SetProgramDirForTesting(SUITE_OUT_DIR);
        StockGraph_ReadColorScheme(std::string(SUITE_OUT_DIR) + "/config/colorScheme1.ini");
    }
    static void TearDownTestSuite() { StockGraph_ResetColorScheme(); }
};
