#pragma once

#include "editor/store/script_catalogue.h"
#include "editor/views/keyword_lists.h"
#include "foundation/identity.h"
#include "foundation/tests/sqlite_test_support.h"
#include "ui/testing.h"

// (Header only.) The editor's windows over the installed catalogue: the application object,
// user u1 logged in, both catalogues open and the keyword tables filled.
class EditorUiTest : public DatabaseTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("system/formula/lib/formula.db");
        CopyBuilt("resource/Template/userformula.db");
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        ASSERT_TRUE(Script_OpenDatabases());
        if (Script_KeywordTables().completion.empty()) Script_FillKeywordTables(Script_KeywordTables());
    }
    void TearDown() override { Script_CloseDatabases(); }
};
