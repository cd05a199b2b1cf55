/*
 * Carries a grid run through a shared folder as text. ClusterJob_Write turns the settings and
 * combinations into key=value lines, and ClusterJob_Read checks and restores them.
 * ClusterJob_TaskBlock then derives a task's share from the job alone, so tasks need no word from
 * each other. Results come back as tab-separated lines: ClusterResult_Line builds one, and
 * ClusterResultsReader::ReadNew follows the growing file and passes each whole line to
 * ClusterResult_Parse. The writing and parsing halves must change together, since field order and
 * separators are fixed only by this code.
 */
#include "optimiser/cluster_job.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/log_writer.h"
#include "foundation/path_guard.h"

namespace optimiser {
namespace {

constexpr const char* kJobFile = "/job.txt";
constexpr const char* kTag = "optimiser::ClusterResultsReader";
// A combination has at most the parameter table's 50 values; a result line of a long run's
// trades stays far below this.
constexpr std::size_t kMaxValues = 50;
constexpr std::size_t kMaxLine = 64u << 20;

// The whole text has to be the number: "12x", " 12" and "+12" all fail, as does a value too large
// for T. `out` may already be written when trailing characters cause the failure.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Takes a std::string because strtod needs the terminating zero. The decimal point follows the C
// locale, as it does in Double below, so writer and reader must run with the same one.
bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// A value of a line: no tab, newline or other control byte (GBK's high bytes are kept).
bool IsPlainText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

bool ParseCombination(std::string_view text, Tunesmith::Combination& out) {
    out.clear();
    std::size_t from = 0;
    // The test is <= so that an empty last piece is still looked at: "3," leaves from at 2, the
    // text's size, and the empty piece is refused, as is an empty text. For "5,-3,8" the pieces
    // end at 1, 4 and 6, and from = 7 ends the loop.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        std::int32_t value = 0;
        if (!ParseNumber(text.substr(from, comma - from), value) || out.size() == kMaxValues) return false;
        out.push_back(value);
        from = comma + 1;
    }
    return !out.empty();
}

// Empty fields are kept, so the number of fields is the number of tabs plus one; the count check
// in ClusterResult_Parse depends on that.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// Seventeen significant digits bring the same double back when parsed. The longest texts, such as
// -1.7976931348623157e+308, have 24 characters and fit the buffer.
std::string Double(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

bool ClusterJob_Write(const std::string& folder, const ClusterJob& job) {
    // A newline inside a value would start a new line of job.txt and be read as another key, so
    // nothing is written at all in that case.
    for (const std::string* text : {&job.programDir, &job.argument, &job.settings.strCode,
                                    &job.settings.strPolicyModel, &job.dates.start, &job.dates.end})
        if (!IsPlainText(*text)) return false;
    std::ostringstream out;
    out << "programDir=" << job.programDir << "\nargument=" << job.argument << "\ncode=" << job.settings.strCode
        << "\nstrategy=" << job.settings.strPolicyModel << "\ncycle=" << job.settings.nCycle
        << "\ncycleSeconds=" << job.settings.emCycleType << "\nrunMode=" << job.settings.hrType
        << "\nstart=" << job.dates.start << "\nend=" << job.dates.end << "\ncapital=" << job.dates.capital
        << "\nkline=" << (job.dates.kline ? 1 : 0) << "\ntasks=" << job.tasks << "\n";
    for (const Tunesmith::Combination& values : job.combinations) {
        out << "combination=";
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (i ? "," : "") << values[i];
        out << "\n";
    }
    // Written aside and renamed, so a task never reads half a job.
    const std::string path = folder + kJobFile, part = path + ".part";
    {
        // The block closes the stream before the rename below. The flush is tested because
        // buffered bytes may fail to be written only at that point.
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        if (!(file << out.str()) || !file.flush()) return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}

// Once the file is open, `job` is reset and then filled step by step, so after a failure it may be
// half filled and must not be used.
bool ClusterJob_Read(const std::string& folder, ClusterJob& job, std::string& error) {
    std::ifstream in(folder + kJobFile, std::ios::binary);
    if (!in) {
        error = "no job.txt in " + folder;
        return false;
    }
    job = ClusterJob{};
    std::map<std::string, std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' separates key and value, so a value may hold more of them: "argument=a=b"
        // gives "a=b". An empty line fails, and so does a carriage return, being a control byte.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || !IsPlainText(line)) {
            error = "malformed line: " + line.substr(0, 80);
            return false;
        }
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "combination") {
            Tunesmith::Combination values;
            // The first combination sets the length that the others must have.
            if (!ParseCombination(value, values) ||
                (!job.combinations.empty() && values.size() != job.combinations.front().size())) {
                error = "malformed combination: " + value.substr(0, 80);
                return false;
            }
            job.combinations.push_back(std::move(values));
            // Tested after the push: 200000 combinations pass and the next one fails.
            if (job.combinations.size() > Tunesmith::kMaxCombinations) {
                error = "more combinations than a grid holds";
                return false;
            }
        } else if (!keys.emplace(key, value).second) {
            error = "key given twice: " + key;
            return false;
        }
    }
    // The lookups start after the last line is read, so the order of the keys is free. A key
    // nobody asks for is ignored, while a missing one fails; a text that is present but empty
    // passes here.
    const auto text = [&](const char* key, std::string& out) {
        const auto it = keys.find(key);
        if (it == keys.end()) return false;
        out = it->second;
        return true;
    };
    const auto number = [&](const char* key, std::int32_t& out) {
        const auto it = keys.find(key);
        return it != keys.end() && ParseNumber(it->second, out);
    };
    std::int32_t kline = 0;
    if (!text("programDir", job.programDir) || !text("argument", job.argument) ||
        !text("code", job.settings.strCode) || !text("strategy", job.settings.strPolicyModel) ||
        !text("start", job.dates.start) || !text("end", job.dates.end) || !number("cycle", job.settings.nCycle) ||
        !number("cycleSeconds", job.settings.emCycleType) || !number("runMode", job.settings.hrType) ||
        !number("capital", job.dates.capital) || !number("kline", kline) || !number("tasks", job.tasks)) {
        error = "job.txt lacks a key or holds a bad number";
        return false;
    }
    job.dates.kline = kline != 0;
    // The program folder must be absolute so that it means the same place whatever directory a
    // task starts in.
    if (!File_IsSafeNameComponent(job.settings.strCode) || !File_IsSafeNameComponent(job.settings.strPolicyModel) ||
        job.programDir.empty() || job.programDir.front() != '/') {
        error = "job.txt names a contract, strategy or folder that cannot be used";
        return false;
    }
    if (job.tasks < 1 || job.combinations.empty() || job.dates.capital <= 0) {
        error = "job.txt holds no combinations, no tasks or no capital";
        return false;
    }
    return true;
}

// Tasks count from 0. With 3 combinations and 5 tasks there are only three blocks, so tasks 3 and
// 4 get the default slice, whose last of -1 lies before its first of 0: nothing to do.
Tunesmith::WorkerSlice ClusterJob_TaskBlock(const ClusterJob& job, std::int32_t task) {
    const auto blocks = Tunesmith::Optimise_CutBlocks(static_cast<std::int32_t>(job.combinations.size()), job.tasks);
    if (task < 0 || task >= static_cast<std::int32_t>(blocks.size())) return {};
    return blocks[static_cast<std::size_t>(task)];
}

std::string ClusterJob_ResultsFile(const std::string& folder, std::int32_t task) {
    return folder + "/results-" + std::to_string(task) + ".txt";
}

// Four leading fields, then six per trade. The run number and the skipped days are not written, so
// a parsed result has their defaults.
std::string ClusterResult_Line(const OptimizeResult& result) {
    std::string line = "R\t" + result.paramText + "\t" + (result.failed ? "1" : "0") + "\t" +
                       std::to_string(result.trades.size());
    for (const ModalTradeInfo& t : result.trades)
        line += "\t" + t.code + "\t" + std::to_string(t.type) + "\t" + Double(t.price) + "\t" +
                std::to_string(t.quantity) + "\t" + Double(t.time) + "\t" + Double(t.reserved);
    return line + "\n";
}

bool ClusterResult_Parse(const std::string& line, OptimizeResult& result) {
    const std::vector<std::string> fields = SplitTabs(line);
    std::size_t count = 0;
    Tunesmith::Combination values;
    // The order of the tests matters: at least four fields, so the subtraction cannot wrap, then
    // the count against the fields present, so 6 * count cannot overflow. With 16 fields only a
    // count of 2 passes: (16 - 4) / 6 = 2 and 4 + 12 = 16. It also bounds the resize below.
    if (fields.size() < 4 || fields[0] != "R" || !ParseCombination(fields[1], values) ||
        (fields[2] != "0" && fields[2] != "1") || !ParseNumber(fields[3], count) ||
        count > (fields.size() - 4) / 6 || fields.size() != 4 + 6 * count)
        return false;
    OptimizeResult parsed;
    parsed.paramText = fields[1];
    parsed.failed = fields[2] == "1";
    parsed.trades.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string* f = &fields[4 + 6 * i];
        ModalTradeInfo& t = parsed.trades[i];
        t.code = f[0];
        if (!File_IsSafeNameComponent(t.code) || !ParseNumber(f[1], t.type) || !ParseDouble(f[2], t.price) ||
            !ParseNumber(f[3], t.quantity) || !ParseDouble(f[4], t.time) || !ParseDouble(f[5], t.reserved))
            return false;
    }
    // Assigned only after every trade has parsed, so a refused line leaves the caller's result
    // untouched.
    result = std::move(parsed);
    return true;
}

std::vector<OptimizeResult> ClusterResultsReader::ReadNew() {
    std::vector<OptimizeResult> results;
    std::ifstream in(path_, std::ios::binary);
    // No file yet is not an error: the caller gets no results and can ask again.
    if (!in) return results;
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break; // no newline yet: the task is still writing it
        // Counts the newline that getline removed: a line of 80 bytes moves the offset by 81.
        // Moving on before the parse keeps a malformed line from being read again on the next
        // call.
        offset_ += line.size() + 1;
        OptimizeResult result;
        if (line.size() <= kMaxLine && ClusterResult_Parse(line, result))
            results.push_back(std::move(result));
        else
            File_Log(kTag, "%s: 结果行无法读取 %.80s", path_.c_str(), line.c_str());
    }
    return results;
}

} // namespace optimiser
