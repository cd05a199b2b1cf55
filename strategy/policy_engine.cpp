/*
 * Keeps the formulas of views in numbered slots, loads each plug-in from a copy of its own and
 * runs it with a note of who is running. Creation copies the library, binds its exports, makes the
 * formula and then lists the position as live; release drops bindings, formula and library but
 * keeps the slot. A run marks its thread with the entry's id, a pass number and the bar's time,
 * and the order callback reads these marks to name the sender and hold back repeats. The engine
 * lock guards the slots.
 */
#include "strategy/policy_engine.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "platform/held_temp_dir.h"
#include "platform/program_dir.h"
#include "refdata/playback_history.h"
#include "strategy/import_indicators.h"
#include "strategy/progress_map.h"
#include "strategy/view_manager.h"

namespace fs = std::filesystem;

namespace {

using EntryList = std::vector<std::unique_ptr<PolicyInfo>>;

// The folder the plug-ins are copied to and loaded from, one per host.
constexpr char kCopyFolderPrefix[] = "formula-copies-";

// A position is an index into a view's list in `views`, and `live` holds the positions not yet
// released. Released entries stay in their slots, so the positions callers hold keep their
// meaning.
struct EngineState {
    std::map<ViewKey, EntryList> views;
    std::map<ViewKey, std::vector<int>> live;
    std::int32_t lastId = 0;
    std::uint64_t copyCounter = 0;
    std::string hostTag;
    std::optional<platform::HeldTempDir> copyFolder;
    std::vector<BarRecord> spareBars;
};

// Lists smaller than this are cheap to make afresh. There is no upper bound: the longest
// calculation of the process needed that room once, and the next one of its size needs it again.
constexpr std::size_t kSpareBarsMin = (std::size_t{1} << 20) / sizeof(BarRecord);

// Recursive because the functions here call one another while holding it: Pm_CreateIndicator holds
// it through Pm_CreateIndicatorFun and Pm_FindEntry.
std::recursive_mutex g_engineLock;
// Counts the series emptied or rebuilt in place.
std::atomic<std::uint64_t> g_seriesGeneration{0};
EngineState g_engine;

decltype(FormulaHostCallbacks::tradeOrder) g_tradeOrder = nullptr;
decltype(FormulaHostCallbacks::playSound) g_playSound = nullptr;
decltype(FormulaHostCallbacks::getTradeInfo) g_getTradeInfo = nullptr;
// 0 outside a run. Entry ids start at 1, so 0 cannot be mistaken for an entry.
thread_local std::int32_t t_runningId = 0;
// The pass being run on this thread: its number and the time of its main record's last bar.
thread_local std::uint64_t t_runningPass = 0;
thread_local double t_runningBarTime = -1;
// Pass numbers are handed to each thread in blocks: a shared counter touched on every bar would
// make the runners of different threads wait on one cache line.
constexpr std::uint64_t kPassBlock = 1u << 16;
std::atomic<std::uint64_t> g_passBlocks{0};
thread_local std::uint64_t t_nextPass = 0;
thread_local std::uint64_t t_passBlockEnd = 0;

// The first thread to ask gets 0 from the counter and hands out 1 to 65536; the next block starts
// at 65537. Number 0 is thus left free to mean that no pass is running. Both thread counters start
// at 0, so a thread's first call takes a block.
std::uint64_t NextPass() {
    if (t_nextPass == t_passBlockEnd) {
        t_nextPass = g_passBlocks.fetch_add(kPassBlock, std::memory_order_relaxed) + 1;
        t_passBlockEnd = t_nextPass + kPassBlock;
    }
    return t_nextPass++;
}

// The order directions a strategy sent on the bar of its last order, with the pass that sent
// each. A later pass over that same bar (a tick more, a recalculation from the history) does
// not send a direction again: the formula's own record of them starts afresh on a recalculation.
struct BarOrders {
    double barTime = -1;
    // Indexed by direction, 0 to 7; 0 means not yet sent on this bar.
    std::uint64_t passOf[8] = {};
};
std::mutex g_barOrdersLock;
std::map<std::int32_t, BarOrders> g_barOrders;

// True when an earlier pass over the running bar sent this direction; else notes it as sent.
bool RepeatsBarOrder(std::int32_t id, int direction) {
    // Outside a pass there is no bar to compare with, and other direction numbers have no slot, so
    // such orders are not held back here.
    if (t_runningPass == 0 || direction < 0 || direction >= 8) return false;
    std::lock_guard guard(g_barOrdersLock);
    BarOrders& orders = g_barOrders[id];
    // A different bar time forgets all eight directions at once, since only the bar of the last
    // order is remembered.
    if (orders.barTime != t_runningBarTime) orders = BarOrders{t_runningBarTime, {}};
    std::uint64_t& pass = orders.passOf[direction];
    // If pass 10 sends direction 2, pass 10 may send it again, but pass 11 over the same bar is
    // refused. Direction 3 has its own slot and still goes through in pass 11.
    if (pass != 0 && pass != t_runningPass) return true;
    pass = t_runningPass;
    return false;
}

// The id a formula names is not trusted: the entry being run is the sender.
std::int32_t SenderId(int claimed) {
    if (t_runningId != 0 && claimed != t_runningId)
        File_Log("Trade_TradeOrder", "policy id %d given by the formula, %d running\r\n", claimed,
                 t_runningId);
    // With no run on this thread there is nothing to check the claim against, so the claimed id is
    // used.
    return t_runningId != 0 ? t_runningId : claimed;
}

int TradeOrder(std::string code, int direction, int volume, double price, int policyId) {
    const auto order = g_tradeOrder;
    const std::int32_t id = SenderId(policyId);
    if (t_runningId != 0 && RepeatsBarOrder(id, direction)) {
        File_Log("Trade_TradeOrder", "策略%d本K线已发过方向%d的单,此次不再发单\r\n", id, direction);
        return 0;
    }
    return order ? order(std::move(code), direction, volume, price, id) : 0;
}

int PlaySound(int flag, std::string soundName) {
    // Only flag 0 reaches the host's callback; other values are answered with 1 and no sound is
    // asked for.
    if (flag != 0) return 1;
    const auto play = g_playSound;
    return play ? play(flag, std::move(soundName)) : 0;
}

double GetTradeInfo(std::string code, int policyId, int selector) {
    const auto info = g_getTradeInfo;
    return info ? info(std::move(code), SenderId(policyId), selector) : 0.0;
}

const FormulaHostCallbacks g_callbacks{Pm_GetImportValue, TradeOrder, PlaySound, GetTradeInfo};
// Formulas are given this one context, whose callbacks are the wrappers above. The host can
// therefore change its own callbacks through Pm_SetTradeCallbacks without the formulas being made
// again.
FormulaHostContext g_hostContext{{}, &g_callbacks};

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Plug-ins are loaded only from the program's formula folder and the users' folders, where the
// catalogue keeps the strategies a user builds.
bool IsFormulaPath(const fs::path& full) {
    std::error_code ec;
    // Resolving links and ".." first keeps a path that merely begins with an allowed folder's text
    // from passing while it leads elsewhere.
    const fs::path file = fs::weakly_canonical(full, ec);
    if (ec) return false;
    for (const char* folder : {"system/formula", "system/user"}) {
        const fs::path root = fs::weakly_canonical(fs::path(platform::ProgramDir()) / folder, ec);
        if (ec) continue;
        const auto [end, rest] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        // The comparison goes by path component, so "system/formula2/a.so" does not match
        // "system/formula". The folder itself is refused too, because something must remain after
        // the root.
        if (end == root.end() && rest != file.end()) return true;
    }
    return false;
}

// Copies the plug-in to a name of its own in the private copy folder, so a plug-in rebuilt while
// the host runs loads afresh and nobody else can put a file where the engine loads from. The
// copies stay until the engine is released.
// Empty when the copy failed.
std::string CopyPlugin(const std::string& dllPath) {
    const fs::path source = File_GetFullPath(Slashes(dllPath));
    if (!IsFormulaPath(source)) {
        File_Log("Pm_CreateIndicator", "%s 不在指标目录下\r\n", dllPath.c_str());
        return "";
    }
    // Made at the first copy, so a host that loads no plug-in makes no folder.
    if (!g_engine.copyFolder) g_engine.copyFolder = platform::HeldTempDir::Create(kCopyFolderPrefix);
    if (!g_engine.copyFolder) return "";
    const fs::path name = Pm_GetFileName(Slashes(dllPath));
    // With host tag "A" and a counter now at 3, "ma.so" becomes "maA_3.so". The counter gives each
    // load a new path; loading a path that is already open would hand back the library in memory.
    const std::string target = g_engine.copyFolder->Path() + name.stem().string() + g_engine.hostTag + "_" +
                               std::to_string(++g_engine.copyCounter) + name.extension().string();
    std::error_code ec;
    // With the option none, an existing target is an error and is not overwritten.
    if (!fs::copy_file(source, target, fs::copy_options::none, ec)) {
        File_Log("Pm_CreateIndicator", "dll没拷贝成功,错误返回 %s 错误码=%d\r\n", target.c_str(), ec.value());
        return "";
    }
    File_Log("Pm_CreateIndicator", "拷贝指标新的路径appPath %s\r\n", target.c_str());
    return target;
}

// Binding stops at the first export not found, and the entry is then refused; the pointers already
// set are cleared when the caller drops the formula.
bool BindExports(PolicyInfo& entry) {
    const platform::PluginModule& module = *entry.module;
    return module.Bind("CreateFormula", entry.pCreateFormula) &&
           module.Bind("DeleteFormula", entry.pDeleteFormula) && module.Bind("BindData", entry.pBindData) &&
           module.Bind("Execute", entry.pExecute) && module.Bind("UnBindData", entry.pUnBindData) &&
           module.Bind("FormulaClear", entry.pFormulaClear) &&
           module.Bind("SetFormlaVar", entry.pSetFormlaVar);
}

// Makes the formula of a loaded entry; 0 or the failure code.
int CreateFormula(PolicyInfo& entry, std::int32_t kind, std::int32_t* id, const std::string& dllPath,
                  const std::string& typeName) {
    if (!BindExports(entry)) return -1;
    entry.formula = entry.pCreateFormula(&g_hostContext);
    if (!entry.formula) return -2;
    File_Log("Pm_CreateIndicator", "比较策略版本\r\n");
    // The engine version is compared before the formula's other fields are used. A mismatch gives
    // the same -2 as a formula that could not be made, and the caller deletes the formula in its
    // cleanup.
    if (entry.formula->m_strCompileEngineVer != kFormulaEngineVersion) return -2;
    entry.importText = entry.formula->m_strDescription;
    File_Log("Pm_CreateIndicator", "比较策略版本结束\r\n");
    const std::string catalogueName = File_GetFormulaNameByDllPath(dllPath);
    entry.displayName = catalogueName.empty() ? entry.formula->m_fomulaName : catalogueName;
    entry.typeName = typeName;
    entry.dllPath = dllPath;
    entry.kind = kind;
    entry.formula->m_policyIndex = kind;
    entry.formula->m_PolicyId = entry.id;
    if (id) *id = entry.id;
    return 0;
}

// Deletes the formula (with its bound copies) and unloads the library.
void DropFormula(PolicyInfo& entry) {
    // The delete function lies inside the library, so it has to run before ReleaseModule unloads
    // it.
    if (entry.formula && entry.pDeleteFormula) entry.pDeleteFormula(entry.formula);
    entry.formula = nullptr;
    entry.bound.clear();
    entry.ReleaseModule();
}

} // namespace

bool IndicatorInfo::AddOutput(const IndicatorOutput& output) {
    // A full table refuses the output and leaves the count unchanged, so the count stays a valid
    // length for `outputs`.
    if (outputCount >= kMaxOutputs) return false;
    outputs[static_cast<std::size_t>(outputCount++)] = output;
    return true;
}

bool IndicatorInfo::AddParameter(const std::string& parameterName, double value) {
    if (parameterCount >= kMaxParameters) return false;
    strategy::IndicatorParameter& parameter = parameters[static_cast<std::size_t>(parameterCount++)];
    Pm_SetText(parameter.name, parameterName);
    parameter.value = value;
    return true;
}

void PolicyInfo::ReleaseModule() {
    // The function pointers lead into the library, so they are emptied before the module goes; a
    // later null check then stops a call into unloaded code.
    info.reset();
    pCreateFormula = nullptr;
    pDeleteFormula = nullptr;
    pExecute = nullptr;
    pBindData = nullptr;
    pUnBindData = nullptr;
    pFormulaClear = nullptr;
    pSetFormlaVar = nullptr;
    module.reset();
    pseudoModule = false;
}

bool Pm_Init(const std::string& hostTag) {
    std::lock_guard guard(g_engineLock);
    g_engine.views.clear();
    g_engine.live.clear();
    // The last id and the copy counter run on across a new start, so ids and copy names of an
    // earlier one are not used again.
    g_engine.hostTag = hostTag;
    platform::HeldTempDir::ClearLeftovers(kCopyFolderPrefix);
    g_hostContext.callbacks = &g_callbacks;
    // The playback downloads count their days on the runs of this engine.
    Data_SetProgressReporter(Pm_AddProgress);
    return true;
}

bool Pm_Release() {
    std::lock_guard guard(g_engineLock);
    Pm_ReleaseImportEntries();
    // A release empties slots but does not resize these lists, so walking them by position stays
    // valid.
    for (auto& [key, entries] : g_engine.views)
        for (int position = 0; position < static_cast<int>(entries.size()); ++position)
            Pm_ReleasePolicy(key, position);
    g_engine.views.clear();
    g_engine.live.clear();
    g_engine.copyFolder.reset(); // the libraries are unloaded: their copies go
    // Swapping with an empty vector gives the memory back, which clear() would not do. It comes
    // after the releases because they may have put bars here.
    std::vector<BarRecord>().swap(g_engine.spareBars);
    return true;
}

int Pm_CreateIndicatorFun(std::int32_t kind, ViewKey key, std::int32_t* id, const std::string& dllPath,
                          const std::string& typeName) {
    if (dllPath.empty()) {
        File_Log("Pm_CreateIndicator", "Pm_CreateIndicator 指标路径为空,请确认\r\n\r\n");
        return -1;
    }
    File_Log("Pm_CreateIndicator", "Pm_CreateIndicator strPolicyDll=%s\r\n\r\n", dllPath.c_str());
    std::lock_guard guard(g_engineLock);
    // The K-line entry has no library: it skips the copy and takes a slot without a formula.
    const bool pseudo = dllPath == kKlineEntry;
    std::string loadPath;
    if (!pseudo) {
        loadPath = CopyPlugin(dllPath);
        if (loadPath.empty()) return -1;
    }
    EntryList& entries = g_engine.views[key];
    // Entries are held by pointer, so the address of a PolicyInfo stays the same when the list
    // grows.
    entries.push_back(std::make_unique<PolicyInfo>());
    PolicyInfo& entry = *entries.back();
    const int position = static_cast<int>(entries.size()) - 1;
    // Stays -1 when the library does not open. From here on a result of 0 or more is the position
    // and a negative one a failure code.
    int result = -1;
    try {
        if (!pseudo) {
            entry.loadPath = loadPath;
            entry.module = platform::PluginModule::Open(loadPath);
            if (!entry.module)
                File_Log("Pm_CreateIndicator", "%s\r\n", platform::PluginModule::LastError().c_str());
        }
        entry.id = ++g_engine.lastId;
        entry.isPolicy = typeName == kPolicyTypeName ? 1 : 0;
        entry.info = std::make_unique<IndicatorInfo>();
        Pm_SetText(entry.info->paramName, typeName);
        if (entry.module) {
            const int created = CreateFormula(entry, kind, id, dllPath, typeName);
            result = created == 0 ? position : created;
        } else if (pseudo) {
            entry.displayName = kKlineEntry;
            entry.typeName = typeName;
            entry.dllPath = dllPath;
            entry.kind = kind;
            entry.pseudoModule = true;
            Pm_SetText(entry.info->name, kKlineEntry);
            Pm_SetText(entry.info->chName, kKlineEntry);
            result = position;
        }
        if (result >= 0) {
            Pm_BindDataSource(key, position, 0, 3, "");
            // Listed as live only after the data source is bound, so an exception during binding
            // leaves no live position behind.
            g_engine.live[key].push_back(position);
        }
    } catch (...) {
        File_Log("Pm_CreateIndicator", "catch策略调入异常\r\n");
        result = -2;
    }
    if (result < 0) {
        DropFormula(entry);
        // The lock has been held since the push, so the last slot is the failed one and no other
        // position shifts.
        entries.pop_back();
    }
    File_Log("Pm_CreateIndicator", "Pm_CreateIndicator result=%d\r\n\r\n", result);
    return result;
}

int Pm_CreateIndicator(std::int32_t kind, ViewKey key, std::int32_t idSlot, const std::string& dllPath,
                       const std::string& typeName) {
    std::lock_guard guard(g_engineLock);
    const int position = Pm_CreateIndicatorFun(kind, key, &idSlot, dllPath, typeName);
    // A failed creation gives a negative position, for which Pm_FindEntry answers null, so no
    // imports are registered.
    const PolicyInfo* entry = Pm_FindEntry(key, position);
    if (entry && !entry->importText.empty()) {
        std::vector<ImportIndicatorDesc> imports;
        RunImportClass::SplitImportIndicator(entry->importText, imports);
        Pm_ImportManager().AddIndicator(imports, kind, entry->id);
    }
    return position;
}

int Pm_CreatePolicy(const std::string& dllPath, ViewKey key, std::int32_t kind) {
    return Pm_CreateIndicator(kind, key, -1, dllPath, kPolicyTypeName);
}

void Pm_ReleasePolicy(ViewKey key, int position) {
    File_Log("Pm_ReleasePolicy", "policyIndex=%d  ptr=%llx \r\n", position,
             static_cast<unsigned long long>(key));
    std::lock_guard guard(g_engineLock);
    // An unknown view, a zero key or a negative position is logged and otherwise ignored.
    if (position < 0 || key == 0 || !g_engine.views.count(key)) {
        File_Log(
            "Pm_ReleasePolicy",
            "policyIndex=%d  ptr=%llx释放失败,可能指标没创建成功或者不是自身创建的指标,主要是模型预览数据模块"
            "可能用到\r\n",
            position, static_cast<unsigned long long>(key));
        return;
    }
    File_Log("Pm_ReleasePolicy", "policyIndex=%d  ptr=%llx开始释放 \r\n", position,
             static_cast<unsigned long long>(key));
    Pm_ReleasePolicyFun(key, position);
    File_Log("Pm_ReleasePolicy", "policyIndex=%d  ptr=%llx 指标释放完毕\r\n", position,
             static_cast<unsigned long long>(key));
}

// The order matters: bindings are dropped while their records exist, the formula is cleared before
// its bars are taken, and the bars are saved before the entry's own records go. The formula and
// its library come last.
void Pm_ReleasePolicyFun(ViewKey key, int position) {
    std::lock_guard guard(g_engineLock);
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry) return;
    File_Log("Pm_ReleasePolicyFun", "释放指标=%s\r\n", entry->displayName.c_str());
    if (!entry->HasModule()) return;
    Pm_ReturnLentBars(key, *entry);
    Pm_ReleaseImportPolicy(entry->id);
    for (DataSourceRecord* record : entry->bound)
        Pm_DropBinding(key, *record);
    Pm_ClearFormula(*entry);
    for (DataSourceRecord* record : entry->bound)
        Pm_KeepSpareBars(record->bars);
    entry->ownRecords.clear();
    DropFormula(*entry);
    entry->valid = 0;
    // Only the live list shrinks; erasing the slot would renumber the entries after it.
    std::erase(g_engine.live[key], position);
}

// The text is ignored. Each lock needs its own unlock on the same thread, as the mutex counts
// nested locks.
void Pm_Lock(const wchar_t*) {
    g_engineLock.lock();
}

void Pm_Unlock(const wchar_t*) {
    g_engineLock.unlock();
}

std::string Pm_GetFileName(const std::string& path) {
    // Takes either kind of slash: "system/formula/ma.so" gives "ma.so". A path without a slash
    // gives an empty string, not the path.
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

void Pm_SetTradeCallbacks(decltype(FormulaHostCallbacks::tradeOrder) tradeOrder,
                          decltype(FormulaHostCallbacks::playSound) playSound,
                          decltype(FormulaHostCallbacks::getTradeInfo) getTradeInfo) {
    std::lock_guard guard(g_engineLock);
    g_tradeOrder = tradeOrder;
    g_playSound = playSound;
    g_getTradeInfo = getTradeInfo;
}

FormulaHostContext* Pm_HostContext() {
    return &g_hostContext;
}

// The lock ends with the return, so a caller that goes on using the pointer holds the engine lock
// itself, or a release could empty the entry meanwhile.
PolicyInfo* Pm_FindEntry(ViewKey key, int position) {
    std::lock_guard guard(g_engineLock);
    const auto view = g_engine.views.find(key);
    if (view == g_engine.views.end() || position < 0 || position >= static_cast<int>(view->second.size()))
        return nullptr;
    return view->second[static_cast<std::size_t>(position)].get();
}

std::vector<int> Pm_LivePositions(ViewKey key) {
    std::lock_guard guard(g_engineLock);
    const auto live = g_engine.live.find(key);
    // A copy, so a caller can release entries while walking it.
    return live == g_engine.live.end() ? std::vector<int>{} : live->second;
}

// False means the view is unknown; true with an empty list means it is known but has nothing live.
bool Pm_LiveEntries(ViewKey key, std::vector<PolicyInfo*>& entries) {
    std::lock_guard guard(g_engineLock);
    entries.clear();
    const auto view = g_engine.views.find(key);
    if (view == g_engine.views.end()) return false;
    if (const auto live = g_engine.live.find(key); live != g_engine.live.end())
        for (int position : live->second)
            if (position >= 0 && position < static_cast<int>(view->second.size()))
                entries.push_back(view->second[static_cast<std::size_t>(position)].get());
    return true;
}

bool Pm_IsRunnerView(ViewKey key) {
    std::lock_guard guard(g_engineLock);
    const auto view = g_engine.views.find(key);
    // Judged by the first slot alone, which keeps its kind after a release.
    return view != g_engine.views.end() && !view->second.empty() &&
           view->second.front()->kind == kPmRunnerKind;
}

bool Pm_HasView(ViewKey key) {
    std::lock_guard guard(g_engineLock);
    // A view stays known after its entries are released, until Pm_Init or Pm_Release empties the
    // map.
    return g_engine.views.count(key) != 0;
}

std::vector<ViewKey> Pm_ViewKeys() {
    std::lock_guard guard(g_engineLock);
    std::vector<ViewKey> keys;
    for (const auto& [key, entries] : g_engine.views)
        keys.push_back(key);
    return keys;
}

std::int32_t Pm_RunningPolicyId() {
    return t_runningId;
}

void Pm_SeriesChanged() {
    // Relaxed order keeps the count exact but does not make the changed series visible to another
    // thread.
    g_seriesGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Pm_SeriesGeneration() {
    return g_seriesGeneration.load(std::memory_order_relaxed);
}

void Pm_ClearFormula(PolicyInfo& entry) {
    if (entry.formula && entry.pFormulaClear) entry.pFormulaClear(entry.formula);
    Pm_SeriesChanged();
}

void Pm_RunExecute(PolicyInfo& entry) {
    const strategy::ExecuteRun run(entry);
    if (!run.empty()) run();
}

// Stays empty when the entry has no library or formula, as the K-line entry does. It keeps plain
// pointers to the formula and the first bound record, so the entry must not be released or rebound
// while this object lives.
strategy::ExecuteRun::ExecuteRun(PolicyInfo& entry) : outer_(t_runningId) {
    if (!entry.pExecute || !entry.module || !entry.formula) return;
    execute_ = entry.pExecute;
    formula_ = entry.formula;
    if (!entry.bound.empty()) main_ = entry.bound.front();
    t_runningId = entry.id;
}

void strategy::ExecuteRun::operator()() const {
    const std::uint64_t outerPass = t_runningPass;
    const double outerBarTime = t_runningBarTime;
    // Each call is a pass of its own, even when one object is called for many bars. The outer pass
    // and bar time are put back afterwards, so a nested run does not disturb the one around it.
    t_runningPass = NextPass();
    // The time is read at each call because bars may have been added since; -1 stands for a record
    // without bars.
    t_runningBarTime = main_ != nullptr && !main_->bars.empty() ? main_->bars.back().time : -1;
    execute_(formula_);
    t_runningPass = outerPass;
    t_runningBarTime = outerBarTime;
}

strategy::ExecuteRun::~ExecuteRun() {
    // The running id belongs to the thread, so the object has to end on the thread that made it,
    // inner runs before outer ones.
    t_runningId = outer_;
}

void Pm_KeepSpareBars(std::vector<BarRecord>& bars) {
    std::vector<BarRecord> taken;
    // The caller's vector is left empty whether or not its memory is kept. Only room larger than
    // the present spare replaces it; whatever `taken` holds at the end is freed.
    taken.swap(bars);
    const std::size_t room = taken.capacity();
    std::lock_guard guard(g_engineLock);
    if (room >= kSpareBarsMin && room > g_engine.spareBars.capacity()) {
        taken.clear();
        g_engine.spareBars.swap(taken);
    }
}

bool Pm_TakeSpareBars(std::vector<BarRecord>& bars, std::size_t wanted) {
    std::lock_guard guard(g_engineLock);
    std::vector<BarRecord>& spare = g_engine.spareBars;
    // With room for 60 bars and 100 wanted, a spare of 150 is taken, while one of 90 is refused
    // and `bars` stays as it was.
    if (wanted <= bars.capacity() || spare.capacity() < wanted) return false;
    // The existing bars fit without a new allocation, since their number is below `wanted`. After
    // the swap the caller has the large room, and its old memory is freed, not kept as the spare.
    spare.assign(bars.begin(), bars.end());
    bars.swap(spare);
    std::vector<BarRecord>().swap(spare);
    return true;
}

std::size_t Pm_SpareBarsCapacity() {
    std::lock_guard guard(g_engineLock);
    return g_engine.spareBars.capacity();
}
