#pragma once

#include "platform/program_dir.h"
#include "terminal/quotes/tests/ui_fixture.h"

namespace dialogs_test {

using quotes_test::RunThroughSeam;
using quotes_test::SaveSnapshot;

// The window tests of dialogs without the catalogue: the application object and the built
// install tree as the program folder.
class DialogsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        platform::SetProgramDirForTesting(SUITE_OUT_DIR);
    }
};

} // namespace dialogs_test
