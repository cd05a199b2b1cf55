#pragma once

// What a user draws on charts of one contract and period: trade-signal arrows, point, two-point
// and three-point tools and text remarks, with the process-wide keeper of these records and
// their JSON files (user/<id>/ToolData/<code>_<period>.json). Anchors are (bar time, price);
// the pixel fields are written by every paint and read by the hit tests.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/font.h"

// The tool box's current style, copied into every placed tool.
struct ToolStyle {
    int color = 0x0000FF; // a Windows colour value
    int penWidth = 1;
    int penStyle = 0; // 0 solid, 2 dotted
    ui::LogFont font;
    std::uint8_t frame = 0;
};

struct ToolPixel {
    int x = 0;
    int y = 0;
};

struct SignalMark {
    double time = 0;
    double price = 0;
    int kind = 0; // 0 做多, 1 平多, 2 做空, 3 平空, 4 平多做空, 5 平空做多
    std::array<ToolPixel, 7> outline{};
};

struct PointTool {
    static constexpr int kMaxText = 199; // characters of an annotation
    double time = 0;
    double price = 0;
    double labelTime = -1.0; // <= 0: the annotation's label is not placed yet
    double labelPrice = 0;
    ToolPixel anchor;
    ToolPixel label;  // top left of the annotation's text
    ToolPixel leader; // where the leader line leaves the label
    int labelWidth = 0;
    int labelHeight = 0;
    double savedTime = 0;
    double savedPrice = 0;
    double savedLabelTime = 0;
    double savedLabelPrice = 0;
    int kind = 0; // 0 horizontal line, 1 vertical line, 2 annotation
    ToolStyle style;
    std::u16string text; // lines separated by line feeds
};

struct TwoPointTool {
    double time1 = 0;
    double price1 = 0;
    double time2 = 0;
    double price2 = 0;
    ToolPixel p1;
    ToolPixel p2;
    double savedTime1 = 0;
    double savedPrice1 = 0;
    double savedTime2 = 0;
    double savedPrice2 = 0;
    int kind = 0; // 0 trend line ... 14 guide line
    ToolStyle style;
};

struct ThreePointTool {
    double time[3] = {0, 0, 0};
    double price[3] = {0, 0, 0};
    ToolPixel p[3];
    double savedTime[3] = {0, 0, 0};
    double savedPrice[3] = {0, 0, 0};
    int kind = 0; // 0 channel, 1 triangle, 2 wave ruler
    ToolStyle style;
};

// Kept but neither drawn nor saved.
struct TextRemark {
    std::u16string text;
    ui::LogFont font;
    int color = 0;
};

struct ToolData {
    std::string code; // GBK
    int cycleValue = 1;
    int cycleUnit = 60;
    std::vector<SignalMark> signals;
    std::vector<ThreePointTool> threePointTools;
    std::vector<TwoPointTool> twoPointTools;
    std::vector<PointTool> pointTools;
    std::vector<TextRemark> textRemarks;

    int Period() const { return cycleValue * cycleUnit; }
};

// The records of the process, each (code, period) once. UI thread only.
class CToolDataMng {
public:
    virtual ~CToolDataMng() = default;
    static CToolDataMng& Instance();

    ToolData* Find(const std::string& code, int period);
    // Keeps the record unless one of its code and period is present.
    void Add(std::unique_ptr<ToolData> record);
    ToolData* GetOrCreate(const std::string& code, int period);
    // Forgets every record (tests start from a clean keeper).
    void Clear() { records_.clear(); }

private:
    std::vector<std::unique_ptr<ToolData>> records_;
};

// user/<userId>/ToolData/<code>_<period>.json below the program folder, in UTF-8.
std::string ToolData_FilePath(const std::string& programDir, const std::string& userId,
                              const std::string& code, int period);
// The record of the pair, read from its file when it is not yet in memory; a missing or broken
// file gives an empty record.
ToolData& ToolData_Load(const std::string& programDir, const std::string& userId, int period,
                        const std::string& code);
// Writes the record's anchors and kinds; the user/<id>/ToolData folders are made when missing
// (user/ itself must exist). False when the file cannot be written.
bool ToolData_Save(const std::string& programDir, const std::string& userId, const ToolData& data);
