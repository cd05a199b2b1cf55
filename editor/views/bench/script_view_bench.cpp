// The editing view over a 10,000-line script in the language's Chinese keywords:
//   BM_LoadAndColour: the text set into the view and styled from the first line to the last.
//   BM_KeystrokeWithCompletion: one letter typed at the end of the script, the completion list
//     for the word shown, and the view repainted; argument 0: the typed prefix matches a handful
//     of words, 1: it matches all 3,000 (the worst a prefix can do).
// The keyword tables hold about 3,000 completion words, as the shipped catalogue grows to.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <string>

#include "editor/views/keyword_lists.h"
#include "editor/views/script_view.h"
#include "foundation/text_helpers.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "ui/testing.h"

namespace {

constexpr int kLines = 10000;
constexpr int kWords = 3000;

// Words of six letters from a fixed sequence, so few share a three-letter prefix; with
// `samePrefix` every word begins with "Ave".
void FillTables(bool samePrefix) {
    static platform::TempDir folder("editor-bench-");
    platform::SetProgramDirForTesting(folder.Path());
    KeywordTables& tables = Script_KeywordTables();
    tables.completion.clear();
    std::wstring chinese = L" 参数声明 编写开始 编写结束 数值类型 数值序列类型 策略逻辑变量声明";
    std::wstring english = L" AverageFC PlotNumeric Close";
    unsigned seed = 12345;
    for (int i = 0; i < kWords; ++i) {
        std::wstring word = samePrefix ? L"Ave" : L"";
        while (word.size() < 6) {
            seed = seed * 1103515245u + 12345u;
            word += static_cast<wchar_t>((word.empty() ? L'A' : L'a') + (seed >> 16) % 26);
        }
        tables.completion.push_back(word + L"(Price,Length)");
        english += L" " + word;
    }
    tables.completion.push_back(L"Average(Price,Length)");
    tables.completion.push_back(L"AverageFC(Price,Length)");
    tables.keywordSets = {chinese, english};
}

std::string LongScript() {
    const std::string block = Fun_GbkToUtf8("参数声明\r\n    数值类型 FastLength(5);\r\n策略逻辑变量声明\r\n "
                                            "   数值序列类型 Fast;\r\n编写开始\r\n"
                                            "    Fast = AverageFC(Close, FastLength); // 均线\r\n    "
                                            "PlotNumeric(\"Fast\", Fast);\r\n编写结束\r\n");
    std::string text;
    for (int line = 0; line < kLines; line += 8)
        text += block;
    return text;
}

struct View {
    explicit View(bool samePrefix = false) {
        ui::test::EnsureApplication();
        FillTables(samePrefix);
        view.Create({}, ui::WS_VISIBLE, QRect(0, 0, 900, 700), nullptr);
        view.OnInitialUpdate();
    }
    CScriptEditorDemoView view;
};

void BM_LoadAndColour(benchmark::State& state) {
    View page;
    const std::string text = LongScript();
    for (auto _ : state) {
        page.view.SetText(text);
        page.view.SendScintilla(4003 /* SCI_COLOURISE */, 0, -1);
        benchmark::DoNotOptimize(page.view.SendScintilla(2010 /* SCI_GETSTYLEAT */, text.size() - 3));
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_LoadAndColour)->Unit(benchmark::kMillisecond);

void BM_KeystrokeWithCompletion(benchmark::State& state) {
    View page(state.range(0) != 0);
    page.view.SetText(LongScript() + "    Av");
    page.view.SendScintilla(2025 /* SCI_GOTOPOS */, page.view.SendScintilla(2006 /* SCI_GETLENGTH */));
    for (auto _ : state) {
        page.view.SendScintilla(2001 /* SCI_ADDTEXT */, 1, "e");
        page.view.OnCharAdded('e');
        page.view.GetWidget()->repaint();
        state.PauseTiming();
        page.view.SendScintilla(2101 /* SCI_AUTOCCANCEL */);
        page.view.SendScintilla(2326 /* SCI_DELETEBACK */);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeWithCompletion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
