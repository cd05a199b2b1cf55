#pragma once

#include "tools/standin/protocol.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// The stand-in for the maker's servers: answers by its script, else from the fixture root,
// and records every request. It listens on the loopback address only.
class Service {
public:
    // `keepFile`: where the requests to the order replies' paths (ordersFrom) are kept across
    // runs, as the business server keeps what it was sent; empty keeps them only in memory.
    Service(std::string fixtureRoot, std::vector<Rule> startScript, std::string keepFile = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds 127.0.0.1:port (0 for a free one); the port bound, or -1.
    int Bind(int port);
    // Serves until Stop(); false when it could not listen.
    bool Run();
    void Stop();

private:
    struct Answer {
        int status = 404;
        std::string payload;
        std::string contentType = "text/plain";
        int stallMs = 0;
        bool drop = false;
    };

    void Record(const httplib::Request& request);
    Answer Choose(const httplib::Request& request);
    Answer FromRule(const Rule& rule) const;
    // The requests kept by an earlier run; requests of an ordersFrom path are added (under the lock).
    void LoadKept();
    void Keep(const RecordedRequest& entry);
    // The payload of an ordersFrom rule, from the kept requests and the record (under the lock).
    std::string OrdersReply(const std::string& from, const std::string& query) const;
    Answer FromFixture(const std::string& path) const;
    void Respond(const httplib::Request& request, httplib::Response& response);
    void Control(const httplib::Request& request, httplib::Response& response);
    // Waits up to `ms`; cut short by Stop() or a reset.
    void Stall(int ms);

    std::string root_;
    const std::vector<Rule> startScript_;
    httplib::Server server_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Rule> rules_;
    std::vector<RecordedRequest> record_;
    const std::string keepFile_;
    std::vector<RecordedRequest> kept_; // of earlier runs
    unsigned generation_ = 0; // counts resets and the stop, to end stalls
};

} // namespace standin
