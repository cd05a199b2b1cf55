#pragma once

#include <filesystem>

#include "terminal/quotes/tests/quotes_fixture.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace dialogs_test {

// The reference start-up against the stand-in (user "u1", the clock at 2024-04-10 10:00) in the
// test's program folder, whose resource/ is the built install tree's.
class CatalogueUiTest : public quotes_test::QuotesTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        QuotesTest::SetUp();
        const std::filesystem::path resource = File("resource");
        if (!std::filesystem::exists(resource))
            std::filesystem::create_directory_symlink(std::string(SUITE_OUT_DIR) + "/resource", resource);
    }
    ui::RecordingSeam seam_;
};

} // namespace dialogs_test
