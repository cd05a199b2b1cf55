#pragma once

// (Header only.) The generator's tree: the shipped formula.db with two made-up indicators added,
// the shipped templates of the user catalogue and of the store for user u1.

#include <memory>
#include <string>

#include "foundation/identity.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "generator/engine/auto_creat_indicator.h"

namespace generator_test {

inline constexpr const char* kStorePath = "user/u1/AutoFormula.db";
inline constexpr const char* kCataloguePath = "system/user/u1/userformula.db";
inline constexpr const char* kFormulaDbPath = "system/formula/lib/formula.db";

class GeneratorTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt(kFormulaDbPath);
        CopyBuilt("resource/Template/userformula.db");
        CopyBuiltTo("resource/Template/AutoFormula.db", kStorePath);
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        // "XA demo": the worked example's indicator; "XC": a display name without a blank.
        Sql(kFormulaDbPath,
            "insert into FunCall (DisplayName, CallTemplate, Outputs, LongConditions, ShortConditions, "
            "ExtraOperands) values ('XA demo', 'XA(%s,%s);', 'A|B', 'A上穿B', 'A下穿B', '0|1'), "
            "('XC', 'XC(%s,%s);', 'V', '', '', '');"
            "insert into Function values ('XA', 3, 'XA.zep', 1, '4,4', 'N,M', 0, 'XA demo', '', '', '', 1, "
            "0, ''), "
            "('XC', 3, 'XC.zep', 1, '4', 'P', 0, 'XC', '', '', '', 1, 0, '');");
    }

    // SQL written with GBK literals, run as the UTF-8 the databases hold.
    static void Sql(const std::string& relative, const std::string& gbk) {
        RunSql(relative, Fun_GbkToUtf8(gbk));
    }
    static std::vector<std::string> Rows(const std::string& relative, const std::string& gbk) {
        std::vector<std::string> rows = QueryRows(relative, Fun_GbkToUtf8(gbk));
        for (std::string& row : rows)
            row = Fun_Utf8ToGbk(row);
        return rows;
    }

    std::unique_ptr<generator::AutoCreatIndicator> engine_ = nullptr;
    generator::AutoCreatIndicator& Engine() {
        if (!engine_) engine_ = std::make_unique<generator::AutoCreatIndicator>();
        return *engine_;
    }
    void TearDown() override { engine_.reset(); }
};

} // namespace generator_test
