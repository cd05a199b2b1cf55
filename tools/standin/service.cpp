/*
 * Answers HTTP requests on the loopback address, from scripted rules first and from files below
 * the root otherwise, and records what it was sent. One handler splits the traffic: control paths
 * go to Control, the rest to Respond, which records the request, chooses an answer, waits if told
 * to and sends it. Handlers run on httplib's worker threads, so rules_, record_ and generation_
 * are used under mutex_ once the server runs. Bind has to succeed before Run, which blocks until
 * Stop is called from another thread.
 */
#include "tools/standin/service.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/json_text.h"

namespace standin {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// The payload as a gzip file (what a stored ".zep" file holds).
std::string Gzip(const std::string& data) {
    z_stream stream{};
    // In zlib, 15 is the largest window and the added 16 asks for a gzip header and trailer
    // instead of the zlib ones.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("stand-in: deflateInit2 failed");
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room to
    // finish and no loop is needed.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Tested after deflateEnd, so that the zlib state is released on the failing path too.
    if (result != Z_STREAM_END) throw std::runtime_error("stand-in: deflate failed");
    return out;
}

// Returns false and leaves content alone when the file cannot be opened. An empty file is a
// success with empty content.
bool ReadFile(const std::filesystem::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
    return true;
}

// A file below the root named by a request or rule; empty when the name would leave the root.
std::filesystem::path BelowRoot(const std::string& root, const std::string& name) {
    // Leading slashes must go: appending an absolute path to a std::filesystem::path replaces the
    // root instead of extending it. A name of nothing but slashes is refused.
    const auto start = name.find_first_not_of('/');
    if (root.empty() || start == std::string::npos) return {};
    // Normalizing first resolves the harmless "..": "a/../b" becomes "b" and is served, while
    // "a/../../b" becomes "../b" and is refused by the loop.
    const std::filesystem::path relative = std::filesystem::path(name.substr(start)).lexically_normal();
    for (const auto& part : relative)
        if (part == "..") return {};
    return std::filesystem::path(root) / relative;
}

// Takes the text undecoded from the target, because a rule's query is compared with exactly what
// was sent.
std::string RawQuery(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

bool IsControl(const std::string& path) {
    return path.rfind(kControlPrefix, 0) == 0;
}

} // namespace

Service::Service(std::string fixtureRoot, std::vector<Rule> startScript, std::string keepFile)
    : root_(std::move(fixtureRoot)), startScript_(std::move(startScript)), rules_(startScript_),
      keepFile_(std::move(keepFile)) {
    // No request can arrive yet, so kept_ is filled without the lock.
    LoadKept();
    // httplib parses a multipart body into parts and drops the bytes; the record needs them raw,
    // so the type is hidden from it until the request is recorded.
    server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        auto& writable = const_cast<httplib::Request&>(request);
        auto type = writable.headers.find("Content-Type");
        if (type != writable.headers.end() && type->second.rfind("multipart/", 0) == 0) {
            // Copied before the erase, which destroys the string that type points to.
            std::string value = type->second;
            writable.headers.erase(type);
            writable.headers.emplace("X-Standin-Content-Type", std::move(value));
        }
        // Unhandled lets httplib go on to the handlers registered below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        if (IsControl(request.path))
            Control(request, response);
        else
            Respond(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Patch(".*", handler);
    server_.Options(".*", handler);
}

Service::~Service() {
    Stop();
}

// Port 0 asks the system for a free port. The result is the port in use, or a negative number when
// binding failed.
int Service::Bind(int port) {
    if (port == 0) return server_.bind_to_any_port(kLoopback);
    return server_.bind_to_port(kLoopback, port) ? port : -1;
}

bool Service::Run() {
    return server_.listen_after_bind();
}

void Service::Stop() {
    {
        // Raised under the lock, so a Stall between its check and its wait cannot miss the change.
        // Stalled handlers are woken before the server is stopped, because Run returns only after
        // the workers have finished and would otherwise sit out the longest stall.
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    wake_.notify_all();
    server_.stop();
}

void Service::Record(const httplib::Request& request) {
    RecordedRequest entry;
    entry.method = request.method;
    entry.target = request.target;
    entry.path = request.path;
    entry.query = RawQuery(request.target);
    entry.version = request.version;
    for (const auto& [key, value] : request.headers) {
        // httplib adds these four entries itself; the client did not send them.
        if (key == "LOCAL_ADDR" || key == "LOCAL_PORT" || key == "REMOTE_ADDR" || key == "REMOTE_PORT")
            continue;
        // Undoes the renaming done before routing, so the record shows the header name the client
        // used.
        entry.headers.emplace_back(key == "X-Standin-Content-Type" ? "Content-Type" : key, value);
    }
    entry.body = request.body;
    std::lock_guard lock(mutex_);
    // The index is the position in the record, so it starts again at 0 after a reset. Index, Keep
    // and push_back share one lock, which keeps the kept file in the same order as the record.
    entry.index = static_cast<int>(record_.size());
    Keep(entry);
    record_.push_back(std::move(entry));
}

// The kept file holds one request a line: its path, "?" and its raw query.
void Service::LoadKept() {
    if (keepFile_.empty()) return;
    std::ifstream in(keepFile_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The first "?" is the separator, since Keep writes no path that contains one. Only path
        // and query are restored, which is what OrdersReply reads.
        const auto mark = line.find('?');
        if (mark == std::string::npos) continue; // a line cut short by a stop while writing
        RecordedRequest entry;
        entry.path = line.substr(0, mark);
        entry.query = line.substr(mark + 1);
        kept_.push_back(std::move(entry));
    }
}

// Needs mutex_ held by the caller, as it reads rules_. A request is written only if a current rule
// names its path in ordersFrom; a rule with no answers left still counts.
void Service::Keep(const RecordedRequest& entry) {
    if (keepFile_.empty()) return;
    const bool answersOrders = std::any_of(rules_.begin(), rules_.end(),
                                           [&](const Rule& rule) { return rule.ordersFrom == entry.path; });
    // A "?" in the path or a line break in either part would be read back as a different request,
    // so such entries are left out of the file.
    if (!answersOrders || entry.path.find_first_of("?\r\n") != std::string::npos ||
        entry.query.find_first_of("\r\n") != std::string::npos)
        return;
    std::ofstream out(keepFile_, std::ios::binary | std::ios::app);
    out << entry.path << '?' << entry.query << '\n';
}

// Takes the first rule that fits and uses up one of its answers. With a rule of times 1 and status
// 503 before an unlimited one on the same path, the first request gets 503 and later ones the
// second rule. A times of -1 is never counted down.
Service::Answer Service::Choose(const httplib::Request& request) {
    const std::string query = RawQuery(request.target);
    std::unique_lock lock(mutex_);
    for (Rule& rule : rules_) {
        if (rule.times == 0 || rule.path != request.path) continue;
        if (!rule.method.empty() && rule.method != request.method) continue;
        if (rule.query && *rule.query != query) continue;
        if (rule.times > 0) --rule.times;
        // Copied because a control request may replace rules_ once the lock is released.
        // OrdersReply reads record_ and so runs before the unlock; reading files and compressing
        // come after it, so other requests are not held up.
        Rule chosen = rule;
        if (!chosen.ordersFrom.empty()) chosen.body = OrdersReply(chosen.ordersFrom, query);
        lock.unlock();
        return FromRule(chosen);
    }
    lock.unlock();
    return FromFixture(request.path);
}

// Needs mutex_ held by the caller. For the appKey "u1|demo|2" the owner is "u1|demo|" and the
// count 2. The closing bar belongs to the owner, so a text beginning "u1|demo2|" does not match.
// Without a second bar, or with a count that is no number, the count is 0 and no limit applies.
std::string Service::OrdersReply(const std::string& from, const std::string& query) const {
    const std::string key = QueryValue(query, "appKey");
    const auto second = key.find('|');
    const auto third = second == std::string::npos ? second : key.find('|', second + 1);
    const std::string owner = key.substr(0, third == std::string::npos ? key.size() : third + 1);
    const std::size_t count =
        third == std::string::npos ? 0 : std::strtoul(key.c_str() + third + 1, nullptr, 10);
    std::vector<std::string> texts;
    // Requests kept from earlier runs come before those of this run, so the texts are ordered
    // oldest first and the last ones are the newest.
    for (const auto* requests : {&kept_, &record_}) {
        for (const RecordedRequest& sent : *requests) {
            if (sent.path != from) continue;
            std::string text = QueryValue(sent.query, "data");
            if (text.rfind(owner, 0) == 0) texts.push_back(std::move(text));
        }
    }
    Json::Value data(Json::arrayValue);
    // With 5 texts and a count of 2, first is 3 and the texts at 3 and 4 are sent. A count of 5 or
    // more sends them all.
    const std::size_t first = count != 0 && texts.size() > count ? texts.size() - count : 0;
    for (std::size_t i = first; i < texts.size(); ++i)
        data.append(texts[i]);
    Json::Value root(Json::objectValue);
    root["data"] = data;
    return Json_WriteCompact(root);
}

// A named file replaces the rule's body. If it cannot be read, the answer becomes a 500 with a
// plain message, returned before compression so it stays readable; the stall and drop settings
// still apply.
Service::Answer Service::FromRule(const Rule& rule) const {
    Answer answer;
    answer.status = rule.status;
    answer.contentType = rule.contentType;
    answer.stallMs = rule.stallMs;
    answer.drop = rule.drop;
    answer.payload = rule.body;
    if (!rule.file.empty()) {
        const auto path = BelowRoot(root_, rule.file);
        if (path.empty() || !ReadFile(path, answer.payload)) {
            answer.status = 500;
            answer.payload = "stand-in: no fixture file " + rule.file;
            answer.contentType = "text/plain";
            return answer;
        }
    }
    if (rule.gzip) answer.payload = Gzip(answer.payload);
    return answer;
}

Service::Answer Service::FromFixture(const std::string& path) const {
    Answer answer;
    const auto file = BelowRoot(root_, path);
    // The regular-file test keeps directories out, which can be opened as a stream on Linux but
    // not read.
    if (!file.empty() && std::filesystem::is_regular_file(file) && ReadFile(file, answer.payload)) {
        answer.status = 200;
        answer.contentType = "application/octet-stream";
    } else {
        answer.payload = "stand-in: not found " + path;
    }
    return answer;
}

// Waits until the time is over or generation_ changes. A counter instead of a flag lets one change
// wake every waiting handler with nothing to set back. The wait releases mutex_, so other requests
// are answered meanwhile.
void Service::Stall(int ms) {
    std::unique_lock lock(mutex_);
    const unsigned started = generation_;
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return generation_ != started; });
}

// Recording comes first, so a request is visible in the record while its answer is still stalled,
// and an orders reply can include the very request it answers.
void Service::Respond(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    Answer answer = Choose(request);
    if (answer.stallMs > 0) Stall(answer.stallMs);
    response.status = answer.status;
    if (!answer.drop) {
        response.set_content(answer.payload, answer.contentType.c_str());
        return;
    }
    // The whole length is announced, half of it sent, then the connection is cut.
    const std::size_t announced = answer.payload.empty() ? 1 : answer.payload.size();
    // httplib calls the provider after this method has returned, so the lambda has to share
    // ownership of the bytes.
    auto payload = std::make_shared<std::string>(std::move(answer.payload));
    response.set_content_provider(announced, answer.contentType.c_str(),
                                  [payload](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      if (payload->size() > 1)
                                          sink.write(payload->data(), payload->size() / 2);
                                      // Returning false tells httplib that the body failed, which
                                      // makes it give up the connection.
                                      return false;
                                  });
}

void Service::Control(const httplib::Request& request, httplib::Response& response) {
    const std::string command = request.path.substr(kControlPrefix.size());
    try {
        if (command == "script" && request.method == "POST") {
            // Parsed before the lock and before rules_ is touched: a bad script throws, is
            // answered with 400 and leaves the current rules in force.
            std::vector<Rule> rules = ScriptFromText(request.body);
            std::lock_guard lock(mutex_);
            rules_ = std::move(rules);
            response.set_content("ok", "text/plain");
        } else if (command == "requests" && request.method == "GET") {
            std::vector<RecordedRequest> copy;
            {
                std::lock_guard lock(mutex_);
                // Only the copy is made under the lock; turning a long record into JSON would
                // otherwise block the handlers that want to record.
                copy = record_;
            }
            response.set_content(RecordToText(copy), "application/json");
        } else if (command == "reset" && request.method == "POST") {
            {
                std::lock_guard lock(mutex_);
                rules_ = startScript_;
                record_.clear();
                // Ends the stalls of requests made before the reset, which then send their answers
                // without waiting further.
                ++generation_;
            }
            wake_.notify_all();
            response.set_content("ok", "text/plain");
        } else {
            response.status = 404;
            response.set_content("stand-in: no control " + request.method + " " + command, "text/plain");
        }
    } catch (const std::exception& error) {
        response.status = 400;
        response.set_content(error.what(), "text/plain");
    }
}

} // namespace standin
