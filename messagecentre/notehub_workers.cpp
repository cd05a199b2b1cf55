/*
 * Runs the message centre's background work on four threads and hands the results to the window.
 * New rows go through a locked list that the window empties; popup texts and notice replies are
 * posted as messages. The network watch sets a shared flag that pauses the notice polling. The
 * four loops pause in one interruptible wait, so Stop can end them early; it has to run before the
 * shared object goes, since the threads hold a reference to it.
 */
#include "messagecentre/notehub_workers.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "foundation/log_writer.h"
#include "foundation/network_check.h"
#include "messagecentre/crash_alerts.h"
#include "messagecentre/mail_sender.h"
#include "messagecentre/message_store.h"
#include "messagecentre/notice_reply.h"
#include "platform/net_probe.h"
#include "refdata/http_transfer.h"

namespace {

constexpr int kBatchRows = 100;
constexpr int kHttpPort = 80;
constexpr auto kTcpEchoTimeout = std::chrono::milliseconds(5000);

void NameThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

// "host:port" apart; the port is 80 when none is given.
void SplitHost(const std::string& text, std::string& host, int& port) {
    host = text;
    port = kHttpPort;
    // Cut at the last colon: "host:8080" gives "host" and 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return;
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
}

} // namespace

void NotehubShared::AppendRows(std::vector<MessageRow> rows) {
    std::lock_guard guard(lock_);
    pendingRows_.insert(pendingRows_.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
}

std::vector<MessageRow> NotehubShared::TakeRows() {
    std::lock_guard guard(lock_);
    // The exchange leaves an empty list under the same lock, so a row is handed out once.
    return std::exchange(pendingRows_, {});
}

void NotehubShared::AddAccount(const std::string& account) {
    std::lock_guard guard(lock_);
    if (std::find(accounts_.begin(), accounts_.end(), account) == accounts_.end()) accounts_.push_back(account);
}

std::vector<std::string> NotehubShared::Accounts() const {
    std::lock_guard guard(lock_);
    // A copy, so the notice thread can download for each account without holding the lock.
    return accounts_;
}

NotehubWorkers::NotehubWorkers(NotehubShared& shared, NotehubSettings settings, ui::Hwnd window,
                               std::int64_t lastShownId)
    : shared_(shared), settings_(std::move(settings)), window_(window), lastHandled_(lastShownId) {
    noticeHost_ = settings_.noticeHost.empty() ? Notice_BusinessHost() : settings_.noticeHost;
}

NotehubWorkers::~NotehubWorkers() {
    Stop();
}

void NotehubWorkers::Start() {
    if (!threads_.empty()) return;
    threads_.emplace_back([this] { NetWatch(); });
    threads_.emplace_back([this] { CrashWatch(); });
    threads_.emplace_back([this] { MessageWatch(); });
    threads_.emplace_back([this] { NoticeWatch(); });
}

void NotehubWorkers::Stop() {
    {
        // Set under the lock, so a thread between testing the flag and falling asleep can't miss
        // the wake-up. The lock is released before the joins, because a woken thread needs it to
        // leave its wait.
        std::lock_guard guard(stopLock_);
        stopping_ = true;
    }
    stopWake_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

bool NotehubWorkers::Wait(int ms) {
    std::unique_lock guard(stopLock_);
    // wait_for returns the predicate's value, true when stopping, hence the negation. With the
    // flag already set it returns at once.
    return !stopWake_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

bool NotehubWorkers::Stopping() {
    std::lock_guard guard(stopLock_);
    return stopping_;
}

void NotehubWorkers::CrashWatch() {
    NameThread("nh-crash");
    while (Wait(settings_.crashPeriodMs)) {
        for (const std::string& account : Notehub_ReadCrashFile(settings_.crashListMaxBytes)) {
            const std::string list = Notehub_ReadNotifyList(account);
            Notehub_MailCrashAlert(list, account);
        }
    }
}

void NotehubWorkers::MessageWatch() {
    NameThread("nh-messages");
    while (!Stopping()) {
        Msg_LastId();
        const std::int64_t current = g_nCurrentRecord;
        // With lastHandled_ at 40, a current id of 40 waits, while 43 goes on to read the rows
        // above 40.
        if (lastHandled_ >= current) {
            if (!Wait(settings_.messagePollMs)) break;
            continue;
        }
        File_Log("GetMsgThread", "g_nCurrentRecord=%lld  nLastCur=%lld", static_cast<long long>(current),
                 static_cast<long long>(lastHandled_));
        std::vector<MessageRow> batch;
        std::int64_t last = lastHandled_;
        if (Msg_ReadAfter(lastHandled_, kBatchRows, batch, &last) != 1) {
            if (!Wait(settings_.messagePollMs)) break;
            continue;
        }
        // On to the last row read: rows beyond this batch come with the next one.
        lastHandled_ = last;
        // Passed as a copy, because the mails below still need the batch. The window gets the rows
        // before the first mail, so slow mailing doesn't hold up the lists.
        shared_.AppendRows(batch);
        for (const MessageRow& row : batch) {
            if (Stopping()) break;
            const std::string list = Notehub_ReadNotifyList(row.GetUserId());
            File_Log("GetMsgThread", "strEmailList=%s", list.c_str());
            Sys_SendMail(list, row.GetUserId() + row.GetEvent(), row.GetDescription());
        }
    }
}

void NotehubWorkers::NoticeWatch() {
    NameThread("nh-notices");
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::string host;
    int port = kHttpPort;
    SplitHost(noticeHost_, host, port);
    while (Wait(settings_.noticePeriodMs)) {
        if (!shared_.netOk) continue;
        for (const std::string& account : shared_.Accounts()) {
            if (Stopping()) return;
            std::string count;
            HttpDownloadFileToMem(host, port, Notice_RequestPath("GetNoticeRows.ashx", account, random()), count);
            // An empty or non-numeric count reads as 0 and skips the account, unless the debug
            // flag asks for the notices anyway.
            if (Notice_LeadingNumber(count) <= 0 && !shared_.forceNotice) continue;
            std::string reply;
            HttpDownloadFileToMem(host, port, Notice_RequestPath("GetNotice.ashx", account, random()), reply);
            if (!reply.empty()) ui::PostMessage(window_, kNotehubNotice, 0, NoticeReplyText{reply, account});
        }
    }
}

bool NotehubWorkers::EchoAnswered(const std::string& host, int port) {
    SysPing ping(SysPing::NoStartup{});
    // The ping comes first: the same object is asked afterwards whether ICMP was refused, and a
    // refusal replaces this result with the connection test.
    const bool answered = ping.PingHost(host) >= 0;
    // Where no ICMP socket may be opened, a connection to the server's port stands in.
    if (ping.IcmpRefused()) return platform::TcpConnectsWithin(platform::ResolveIpv4(host), port, kTcpEchoTimeout);
    return answered;
}

// The first failures only shorten the wait, by default from 60000 to 2000 ms; when the count
// reaches 3 the popup goes out and netOk turns false. Both popups are tied to a change of netOk,
// so a lasting outage is announced once.
void NotehubWorkers::NetWatch() {
    NameThread("nh-network");
    std::string host;
    int port = kHttpPort;
    SplitHost(noticeHost_, host, port);
    shared_.netOk = true;
    int failures = 0;
    for (;;) {
        int period = settings_.netGoodPeriodMs;
        // No host to echo: the flag turns false without a popup, which keeps NoticeWatch from
        // polling.
        if (host.empty()) {
            shared_.netOk = false;
        } else if (!EchoAnswered(host, port)) {
            ++failures;
            if (shared_.netOk && failures >= 3) {
                ui::PostMessage(window_, kNotehubPopup, 0, std::string("重要消息#网络状态比较差，请检查网络。"));
                shared_.netOk = false;
                failures = 0;
            }
            period = settings_.netBadPeriodMs;
        } else if (!shared_.netOk) {
            ui::PostMessage(window_, kNotehubPopup, 0, std::string("重要消息#网络状态已恢复"));
            shared_.netOk = true;
            failures = 0;
        }
        if (!Wait(period)) return;
    }
}
