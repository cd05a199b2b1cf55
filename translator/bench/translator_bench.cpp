// Translation time of KWSyntaxCompile for scripts of 200 to 2,000 lines over the fixture
// function library; the counter "per_1000_lines" gives the time per 1,000 script lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/program_dir.h"
#include "platform/text_codec.h"
#include "translator/scriptweld.h"
#include "translator/tests/fixture_library.h"

namespace fs = std::filesystem;

namespace {

// A program folder with the fixture library and the class template, made once.
bool PrepareProgramFolder() {
    const fs::path root = fs::temp_directory_path() / "translator-bench";
    fs::remove_all(root);
    fs::create_directories(root / "system/formula/lib");
    fs::copy_file(SUITE_SOURCE_DIR "/install-tree/system/formula/lib/formula.zep",
                  root / "system/formula/lib/formula.zep");
    platform::SetProgramDirForTesting(root.string() + "/");
    std::ifstream in(SUITE_SOURCE_DIR "/translator/tests/backend_fixture.sql");
    std::ostringstream sql;
    sql << in.rdbuf();
    std::string error;
    return translator::FixtureLibrary_Create((root / "system/formula/lib/formula.db").string(),
                                             platform::Utf8ToGbk(sql.str()), error);
}

// A strategy-like script of `lines` lines: declarations, then statements with library calls,
// series reads, math calls, conditions and plots in turn.
std::string Script(int lines) {
    std::string text =
        "Params\n    Numeric Length(5);\nVars\n    NumericSeries Avg;\n    Numeric Gap(0);\nBegin\n";
    const char* statements[] = {
        "    Avg = AverageFC(Close, Length);\n",
        "    Gap = Avg[1] - Close[2] + Sqr(Gap) * 0.5;\n",
        "    If (Gap > 0 And Avg[1] < Close) { Gap = XAverage(Close, 3); }\n",
        "    PlotNumeric(\"MA1\", Avg);\n",
    };
    for (int i = 7; i < lines; ++i)
        text += statements[i % 4];
    return text + "End\n";
}

void BM_KWSyntaxCompile(benchmark::State& state) {
    static const bool prepared = PrepareProgramFolder();
    if (!prepared) {
        state.SkipWithError("no fixture library");
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    KWsyntax_InParam in;
    in.m_strScript = Script(lines);
    in.m_strClassName = in.m_strFormulaName = "Bench";
    in.m_strEngineVer = "V1.1";
    for (auto _ : state) {
        KWsyntax_OutParam out;
        if (KWSyntaxCompile(in, out) != 0) {
            state.SkipWithError(out.m_vecErrors.front().m_strText.c_str());
            return;
        }
        benchmark::DoNotOptimize(out.m_strSource.data());
    }
    state.counters["per_1000_lines"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * lines / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KWSyntaxCompile)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
