// The chart's layout record, as the workspace files keep it.

#include <algorithm>

#include "charts/container/custom_graph.h"
#include "foundation/json_text.h"

namespace {

// Turns the chart's state into a JSON record and rebuilds the chart from one. Saving runs through
// WriteLayoutJson, which refreshes layout_ from the graph model and stores the current view's
// indicators under the key ArrayKey picks. Loading runs through ApplyLayout or SetLayoutFromJson:
// both replace layout_, call releaseIdctr, set the cycle and graph type, load reference and tick
// data, and then create the indicators. A graph type without a key has its indicators neither
// written nor restored.
const char* ArrayKey(int graphType) {
    switch (graphType) {
    case kGraphKline:
        return "idctrArry";
    case kGraphTimeShare:
        return "idctrArryMinute";
    case kGraphCloseLine:
        return "idctrArryTick";
    default:
        return nullptr;
    }
}

// On loading, chName decides which indicator is created, and ApplyElement takes the area,
// parameter values and output styles from the element. Parameter and output names are not read
// back there, so the order within both arrays has to match the indicator's own order.
Json::Value Element(const IndicatorInfo& info) {
    Json::Value e(Json::objectValue);
    e["name"] = info.name;
    e["chName"] = info.chName;
    e["paramName"] = info.paramName;
    // A negative number would wrap in the unsigned cast, -1 becoming 4294967295, so it is raised
    // to 0 first.
    e["numShowRect"] = static_cast<Json::UInt>(std::max(info.numShowRect, 0));
    e["unitCycle"] = static_cast<Json::UInt>(std::max(info.unitCycle, 0));
    e["valCycle"] = static_cast<Json::UInt>(std::max(info.valCycle, 0));
    Json::Value params(Json::arrayValue);
    for (int i = 0; i < info.parameterCount; ++i) {
        Json::Value p(Json::objectValue);
        p["name"] = info.parameters[static_cast<std::size_t>(i)].name;
        p["par"] = info.parameters[static_cast<std::size_t>(i)].value;
        params.append(p);
    }
    e["arryPar"] = params;
    Json::Value targets(Json::arrayValue);
    for (int i = 0; i < info.outputCount; ++i) {
        const IndicatorOutput& o = info.outputs[static_cast<std::size_t>(i)];
        Json::Value t(Json::objectValue);
        t["name"] = o.name;
        t["targetStyle"] = o.targetStyle;
        t["lcolor"] = o.lcolor;
        t["lwidth"] = o.lwidth;
        t["lstyle"] = o.lstyle;
        t["kColorUp"] = o.kColorUp;
        t["KColorDown"] = o.KColorDown;
        targets.append(t);
    }
    e["arryTarget"] = targets;
    return e;
}

// asString would turn a number into text and throw on an array or object; here anything but a
// string gives an empty text.
std::string TextOf(const Json::Value& v) {
    return v.isString() ? v.asString() : std::string();
}
// The result is a reference, so the fallback has to be static to outlive the call. An absent or
// mistyped array thus reads as an empty one, and callers can loop without a check.
const Json::Value& Array(const Json::Value& layout, const char* key) {
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& a = Json_Member(Json_Member(layout, "chief"), key);
    return a.isArray() ? a : empty;
}

} // namespace

// Builds the record in a local value and assigns layout_ at the end, because the old layout_ is
// still read on the way.
int CZEPCustomGraph::WriteLayoutJson() {
    const CStockGraph& g = Graph();
    Json::Value layout(Json::objectValue);
    layout["cycleValue"] = static_cast<Json::UInt>(std::max(g.cycleValue, 0));
    layout["cycleUnit"] = static_cast<Json::UInt>(std::max(g.cycleUnit, 0));
    layout["graphType"] = GraphType();
    layout["showQuotation"] = g.showQuotation;
    // The other views' indicator arrays stay as they were: a round trip through another view
    // brings back the same indicators.
    const Json::Value& kept = Json_Member(layout_, "chief");
    // This copies the old object, since kept refers into layout_, which is replaced below. Members
    // not overwritten here survive in the copy.
    Json::Value chief = kept.isObject() ? kept : Json::Value(Json::objectValue);
    chief["contractCode"] = g.contractCode;
    chief["contractName"] = g.contractName;
    chief["marketCode"] = g.marketCode;
    chief["marketName"] = g.marketName;
    chief["nDot"] = g.nDot;
    chief["unitChange"] = g.tickSize;
    chief["unitDataSource"] = static_cast<Json::UInt>(std::max(g.unitDataSource, 0));
    if (const char* key = ArrayKey(GraphType())) {
        // The time-share view has its own list; the K-line and close-line views both use
        // klineIndicators but are stored under different keys.
        const auto& list = GraphType() == kGraphTimeShare ? g.timeShareIndicators : g.klineIndicators;
        Json::Value items(Json::arrayValue);
        for (const IndicatorInfo* info : list)
            items.append(Element(*info));
        // An empty list is written too and replaces the old array. ApplyLayout then builds the
        // default set for a time-share or close-line view, while a K-line view stays without
        // indicators.
        chief[key] = items;
    }
    layout["chief"] = chief;
    layout_ = layout;
    return 1;
}

// Refreshes layout_ first, so the caller's copy includes changes made since the last load or save.
int CZEPCustomGraph::GetLayoutJson(Json::Value& out) {
    WriteLayoutJson();
    out = layout_;
    return 1;
}

// Areas beyond the chart's eight and outputs or parameters beyond the block are not taken.
void CZEPCustomGraph::ApplyElement(IndicatorInfo& info, const Json::Value& element,
                                   bool withTargetStyle) const {
    // The saved area is forced into range: with eight areas, 12 becomes 8 and -2 becomes 0.
    info.numShowRect = std::clamp(Json_IntClamped(Json_Member(element, "numShowRect"), info.numShowRect), 0,
                                  CStockGraph::kMaxIndicatorAreas);
    const Json::Value& params = Json_Member(element, "arryPar");
    // Values are matched by position, not by name. With three saved values and a parameterCount of
    // 2, the first two are taken and the third is ignored.
    if (params.isArray())
        for (Json::ArrayIndex i = 0; i < params.size() && static_cast<int>(i) < info.parameterCount; ++i)
            info.parameters[i].value = Json_Double(Json_Member(params[i], "par"), info.parameters[i].value);
    const Json::Value& targets = Json_Member(element, "arryTarget");
    // An element without an output array keeps the styles the indicator was created with.
    if (!targets.isArray()) return;
    for (Json::ArrayIndex i = 0; i < targets.size() && static_cast<int>(i) < info.outputCount; ++i) {
        const Json::Value& t = targets[i];
        IndicatorOutput& o = info.outputs[i];
        o.KColorDown = Json_IntClamped(Json_Member(t, "KColorDown"), o.KColorDown);
        o.kColorUp = Json_IntClamped(Json_Member(t, "kColorUp"), o.kColorUp);
        o.lcolor = Json_IntClamped(Json_Member(t, "lcolor"), o.lcolor);
        o.lstyle = Json_IntClamped(Json_Member(t, "lstyle"), o.lstyle);
        o.lwidth = Json_IntClamped(Json_Member(t, "lwidth"), o.lwidth);
        // ApplyLayout restores the drawing style as well; SetLayoutFromJson passes false, so there
        // the created indicator's own style stays.
        if (withTargetStyle) o.targetStyle = Json_IntClamped(Json_Member(t, "targetStyle"), o.targetStyle);
    }
}

// Restores a layout for the contract given in code. The contract fields inside the record are not
// copied to the graph here, unlike in SetLayoutFromJson.
void CZEPCustomGraph::ApplyLayout(const Json::Value& layout, const std::string& code) {
    layout_ = layout;
    releaseIdctr();
    CStockGraph& g = Graph();
    g.cycleUnit = Json_IntClamped(Json_Member(layout, "cycleUnit"), g.cycleUnit);
    g.cycleValue = Json_IntClamped(Json_Member(layout, "cycleValue"), g.cycleValue);
    // The graph type is set before the indicators are read, because GraphType() selects both the
    // array key and the way they are attached.
    SetGraphType(Json_IntClamped(Json_Member(layout, "graphType"), kGraphKline));
    g.showQuotation =
        Json_Member(layout, "showQuotation").isBool() && Json_Member(layout, "showQuotation").asBool();
    TakeReference(code);
    LoadTodayTicks(code);
    const int type = GraphType();
    const char* key = ArrayKey(type);
    if (key == nullptr) return;
    const Json::Value& items = Array(layout, key);
    // A view never saved, or saved with no indicators, ends here: time-share and close-line get
    // their defaults, K-line gets none.
    if (items.empty()) {
        if (type == kGraphTimeShare) CreateDefaultTimeShareIndicators(code);
        if (type == kGraphCloseLine) CreateDefaultCloseLineIndicators(code);
        return;
    }
    for (const Json::Value& element : items) {
        IndicatorInfo* info =
            CreateChiefIndicator(kKindPlayback, 0, TextOf(Json_Member(element, "chName")), code);
        // An element whose indicator can't be created is skipped, and the rest of the array is
        // still loaded.
        if (info == nullptr) continue;
        // Area, parameters and styles are set before the indicator is attached to the view.
        ApplyElement(*info, element, true);
        if (type == kGraphTimeShare)
            AttachTimeShareIndicator(info);
        else if (type == kGraphCloseLine)
            AttachCloseLineIndicator(info);
        else
            AttachKlineIndicator(info);
    }
    if (type == kGraphTimeShare) LoadTradingSessions(code);
}

// Takes the contract and market from the record, but the view from graphType, whatever type the
// record itself names. Saved indicators are restored for the K-line view alone; time-share and
// close-line start from their default sets.
void CZEPCustomGraph::SetLayoutFromJson(const Json::Value& layout, int graphType) {
    layout_ = layout;
    releaseIdctr();
    CStockGraph& g = Graph();
    g.cycleUnit = Json_IntClamped(Json_Member(layout, "cycleUnit"), g.cycleUnit);
    g.cycleValue = Json_IntClamped(Json_Member(layout, "cycleValue"), g.cycleValue);
    SetGraphType(graphType);
    g.showQuotation =
        Json_Member(layout, "showQuotation").isBool() && Json_Member(layout, "showQuotation").asBool();
    const Json::Value& chief = Json_Member(layout, "chief");
    const std::string code = TextOf(Json_Member(chief, "contractCode"));
    g.contractCode = code;
    g.contractName = TextOf(Json_Member(chief, "contractName"));
    g.marketCode = TextOf(Json_Member(chief, "marketCode"));
    g.marketName = TextOf(Json_Member(chief, "marketName"));
    g.nDot = Json_IntClamped(Json_Member(chief, "nDot"), g.nDot);
    g.tickSize = Json_Double(Json_Member(chief, "unitChange"), g.tickSize);
    g.unitDataSource = Json_IntClamped(Json_Member(chief, "unitDataSource"), g.unitDataSource);
    // BarPeriod() is asked after the cycle unit and value have been set above, so the drawings are
    // loaded for the new period and contract.
    LoadToolData(g.BarPeriod(), code);
    TakeReference(code);
    LoadTodayTicks(code);
    if (graphType == kGraphTimeShare) {
        CreateDefaultTimeShareIndicators(code);
    } else if (graphType == kGraphCloseLine) {
        CreateDefaultCloseLineIndicators(code);
    } else if (graphType == kGraphKline) {
        // The key is the one ArrayKey gives for K-line, so arrays saved for the other views are
        // left alone but remain in layout_.
        for (const Json::Value& element : Array(layout, "idctrArry")) {
            IndicatorInfo* info =
                CreateChiefIndicator(kKindLive, 0, TextOf(Json_Member(element, "chName")), code);
            if (info == nullptr) continue;
            ApplyElement(*info, element, false);
            AttachKlineIndicator(info);
        }
    }
}
