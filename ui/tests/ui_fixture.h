#pragma once

#include <gtest/gtest.h>

#include "ui/testing.h"

// Every window test runs with the application object of the layer.
class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
};
