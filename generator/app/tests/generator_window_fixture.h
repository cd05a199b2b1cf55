#pragma once

// (Header only.) The generator's main window over the shipped catalogue, its indicator plug-ins
// and the translator's build road, with the dialog seam answering for the trader.

#include <filesystem>
#include <memory>

#include "foundation/formula_catalogue.h"
#include "generator/app/generator_command.h"
#include "generator/app/policy_controls.h"
#include "generator/app/stratsmith_dlg.h"
#include "generator/app/tests/utf16_list.h"
#include "generator/engine/tests/generator_fixture.h"
#include "strategy/policy_engine.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace generator_test {

// The shipped trend indicator with the moving averages the crossover is made of.
inline const QString kMaGroup = QStringLiteral("趋势指标");
inline const QString kMa = QStringLiteral("MA 移动平均线组合");

class GeneratorWindowTest : public GeneratorTest {
protected:
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        Pm_Init("eval");
    }
    static void TearDownTestSuite() { Pm_Release(); }

    void SetUp() override {
        GeneratorTest::SetUp();
        namespace fs = std::filesystem;
        const std::string out = SUITE_OUT_DIR;
        CopyBuilt("system/formula/lib/formula.zep");
        fs::copy(out + "/system/formula/include", PathOf("system/formula/include"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(out + "/system/formula/standard", PathOf("system/formula/standard"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(RUNRELAY_PATH, PathOf("Runrelay"), fs::copy_options::overwrite_existing);
        WriteFile("system/user/u1/UpdatePolicy", "1");
        File_ClearFormulaCatalogue();
        CTreeCtrlSysPolicy::ForgetLastClick();
        window_ = std::make_unique<CStratsmithDlg>("u1");
        ASSERT_TRUE(window_->CreateModeless());
    }
    void TearDown() override {
        window_.reset();
        GeneratorTest::TearDown();
    }

    std::intptr_t Command(int command, const QString& text = {}) {
        return ui::SendMessage(window_.get(), kGeneratorCommand, command, text);
    }
    // The new-strategy dialog answered with the name.
    void AnswerName(const QString& name) {
        seam_.AnswerModal([name](ui::Dialog& dialog) {
            dialog.SetDlgItemText(1033, name);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
    }
    void NewStrategy(const QString& name) {
        AnswerName(name);
        ASSERT_EQ(Command(kCmdNewPolicy), 0);
    }

    ui::RecordingSeam seam_;
    std::unique_ptr<CStratsmithDlg> window_;
};

} // namespace generator_test
