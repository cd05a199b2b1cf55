#pragma once

// Charts in a temporary install tree that holds the built standard indicator plug-ins and the
// formula catalogue, with the reference data of the quotes tests (user "u1", the clock at
// 2024-04-10 10:00), the real strategy engine and a K-line store that serves a fixed random walk
// for every contract and period.

#include <sqlite3.h>

#include <QPoint>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "charts/container/chart_hooks.h"
#include "charts/container/custom_graph.h"
#include "charts/kline/graph_colors.h"
#include "charts/kline/tool_data.h"
#include "foundation/formula_catalogue.h"
#include "foundation/json_text.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "terminal/quotes/tests/ui_fixture.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

namespace container_test {

using quotes_test::RunThroughSeam;
using quotes_test::SaveSnapshot;

// A walk of bars of `period` seconds (a minute for the tick series) that ends before "now".
class WalkStore : public strategy::KlineStorePort {
public:
    std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t, std::int32_t, std::int32_t,
                         const std::string& code) override {
        return code + "_" + std::to_string(period) + "_" + std::to_string(view);
    }
    bool DeleteKLine(const std::string&) override { return true; }
    void ClearData(const std::string&) override {}
    bool UpdateKLine(DataSourceRecord&, std::vector<BarRecord>&) override { return false; }
    bool CopyKLine(DataSourceRecord& record) override {
        record.bars = Walk(record.code, record.kind > 0 ? record.kind : 60);
        return true;
    }
    bool AddHisData(const std::string&, const BarRecord*, std::size_t, bool) override { return true; }
    bool LastBarDayStart(const std::string&, std::int64_t) override { return false; }
    std::string WriteDataDirFile(const std::string&, std::int32_t) override { return ""; }

    static constexpr int kBars = 160;
    // 2024-04-10 10:00 local time, the clock of the reference tests.
    static double Now() { return static_cast<double>(Fun_ParseDateTimeCompact("20240410100000")); }
    static std::vector<BarRecord> Walk(const std::string& code, int period) {
        std::mt19937 random(11);
        std::normal_distribution<double> step(0, 3);
        std::vector<BarRecord> bars(kBars);
        double price = 3600;
        for (int i = 0; i < kBars; ++i) {
            BarRecord& b = bars[static_cast<std::size_t>(i)];
            BarRecord_SetCode(b, code);
            b.time = Now() - static_cast<double>(kBars - i) * period;
            const double open = price;
            price = std::round(price + step(random));
            b.open = open;
            b.close = price;
            b.high = std::max(open, price) + std::round(std::fabs(step(random)));
            b.low = std::min(open, price) - std::round(std::fabs(step(random)));
            b.volume = std::round(200 + std::fabs(step(random)) * 80);
            b.openInterest = 90000 + i * 3;
        }
        return bars;
    }
};

// The owner of the chart: every text command and point, in order.
class RecordingOwner : public CustomGraphOwner {
public:
    void OnGraphCommand(const QString& category, const std::string& payload) override {
        commands.push_back(category + u'|' + QString::fromStdString(payload));
    }
    void OnGraphPoint(const QPoint& point) override { points.push_back(point); }
    std::vector<QString> commands;
    std::vector<QPoint> points;
};

// The main window: what the charts and boxes sent it, as "verb|kind|price|volume|ticks".
class RecordingMainWindow : public ChartMainWindow {
public:
    void OnLineOrderVerb(const QString& verb, const LineOrder& order) override {
        lines.push_back(Text(verb, &order));
    }
    void OnDrawOrderCommand(const QString& verb, const LineOrder* order) override {
        draws.push_back(Text(verb, order));
    }
    void OnToolBoxCode(int code) override { codes.push_back(code); }
    void OnCustomCycle(int count, int seconds) override { cycles.emplace_back(count, seconds); }
    static QString Text(const QString& verb, const LineOrder* o) {
        if (o == nullptr) return verb;
        return QString::asprintf("%s|%u|%.2f|%d|%d", verb.toUtf8().constData(), o->kind, o->price, o->volume,
                                 o->addPriceTicks);
    }
    std::vector<QString> lines, draws;
    std::vector<int> codes;
    std::vector<std::pair<int, int>> cycles;
};

// A fixture of this folder, read as the workspace files keep it (GBK).
inline Json::Value FixtureJson(const std::string& name) {
    Json::Value value;
    Json_Parse(Fun_Utf8ToGbk(platform::ReadFile(std::string(SUITE_SOURCE_DIR) +
                                                "/charts/container/tests/fixtures/" + name)),
               value);
    return value;
}

// The built plug-ins and catalogue copied into the test tree once; the catalogue gains a
// "MACD 平滑异同移动平均线" row (a copy of the Deviline plug-in as MACD.so), as the default time-share set
// looks it up.
inline void InstallFormulas() {
    static const bool installed = [] {
        namespace fs = std::filesystem;
        const fs::path out(SUITE_OUT_DIR);
        const auto& tree = refdata_test::ProgramTree();
        fs::create_directories(tree.File("system/formula"));
        for (const char* folder : {"system/formula/standard", "system/formula/lib", "resource", "config"})
            fs::copy(out / folder, tree.File(folder),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(tree.File("system/formula/standard/Deviline.so"),
                      tree.File("system/formula/standard/MACD.so"), fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_open(tree.File("system/formula/lib/formula.db").c_str(), &db);
        const std::string insert = Fun_GbkToUtf8(
            "INSERT INTO Function SELECT 'MACD', type, filename, compiled, para_type, para_name, \"return\", "
            "'MACD 平滑异同移动平均线', reserve1, reserve2, reserve3, 2, 0, detailInfo FROM Function "
            "WHERE funcname = 'Deviline'");
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return true;
    }();
    (void)installed;
}

class ContainerTest : public quotes_test::QuotesUiTest {
protected:
    void SetUp() override {
        QuotesUiTest::SetUp();
        InstallFormulas();
        for (const char* name : {"tradingtimerule.json", "tradingtimerule2015.json"})
            std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + name,
                                       File(std::string("update/") + name),
                                       std::filesystem::copy_options::overwrite_existing);
        StockGraph_ReadColorScheme(File("config/colorScheme1.ini"));
        File_ClearFormulaCatalogue();
        CToolDataMng::Instance().Clear();
        store_ = std::make_shared<WalkStore>();
        Pm_SetKlineStore(store_);
        Pm_Init("main");
    }
    void TearDown() override {
        charts_.clear();
        Pm_Release();
        Pm_SetKlineStore(nullptr);
        StockGraph_ResetColorScheme();
        QuotesUiTest::TearDown();
    }

    // A chart window of its own (top level) with the recording owner and main window.
    CZEPCustomGraph& NewChart(const QRect& rect = QRect(0, 0, 900, 520)) {
        auto& chart = *charts_.emplace_back(std::make_unique<CZEPCustomGraph>());
        chart.Create({}, ui::WS_VISIBLE, rect, nullptr);
        chart.SetGraphOwner(&owner_);
        chart.SetChartMainWindow(&main_);
        return chart;
    }
    // The view's formulas of the creation kind calculated over the store's bars.
    static void LoadBars(CZEPCustomGraph& chart, int kind) {
        Pm_CalcViewFromHis(chart.View(), "20240409", "20240410", kind, 1000);
    }
    // Paints the chart once (the model lays out its areas and visible bars).
    static void Paint(CZEPCustomGraph& chart) { chart.GetWidget()->grab(); }

    static std::vector<std::string> ChNames(const std::vector<IndicatorInfo*>& list) {
        std::vector<std::string> names;
        for (const IndicatorInfo* info : list)
            names.push_back(info->chName);
        return names;
    }
    static std::vector<int> Areas(const std::vector<IndicatorInfo*>& list) {
        std::vector<int> areas;
        for (const IndicatorInfo* info : list)
            areas.push_back(info->numShowRect);
        return areas;
    }
    // The code and period the engine bound the entry to.
    static std::pair<std::string, int> Binding(const IndicatorInfo& info) {
        const PmLockGuard lock(L"test");
        const PolicyInfo* entry = Pm_FindEntry(info.view, info.index);
        if (entry == nullptr || entry->bound.empty()) return {};
        return {entry->bound[0]->code, entry->bound[0]->kind};
    }

    std::shared_ptr<WalkStore> store_;
    ui::RecordingSeam seam_;
    RecordingOwner owner_;
    RecordingMainWindow main_;
    std::vector<std::unique_ptr<CZEPCustomGraph>> charts_;
};

} // namespace container_test
