#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/message_table.h"
#include "messagecentre/notehub_settings.h"
#include "ui/message.h"

// The notice reply of one account, from the notice thread to the window.
struct NoticeReplyText {
    std::string json;    // GBK
    std::string account; // GBK
};

// The window's messages from the threads: a popup text "title#body#link" (GBK) and a notice reply.
inline constexpr ui::Message<0x466, std::string> kNotehubPopup;
inline constexpr ui::Message<2025, NoticeReplyText> kNotehubNotice;

// What the window and the threads share.
class NotehubShared {
public:
    // New rows: the mail thread appends each batch, the window's drain takes all there are, so
    // none is lost while the drain is off.
    void AppendRows(std::vector<MessageRow> rows);
    std::vector<MessageRow> TakeRows();

    // The accounts whose notices are polled, in the order they became known.
    void AddAccount(const std::string& account);
    std::vector<std::string> Accounts() const;

    std::atomic<bool> netOk{true};        // false after the third failed echo
    std::atomic<bool> forceNotice{false}; // a debug command: notices fetched without a count

private:
    mutable std::mutex lock_;
    std::vector<MessageRow> pendingRows_;
    std::vector<std::string> accounts_;
};

// The four threads of the message centre: the crash watch mails an alert for every account of
// the crash list; the message watch mails each new row of the store to its account's list and
// hands it to the window; the notice thread polls the notice server for every known account;
// the network watch echoes the notice host and pops up a notice when the network turns bad and
// when it recovers. Their messages are posted to `window`, so no thread waits for it. Stop
// wakes every wait and joins the threads; a mail or a download already running is finished.
class NotehubWorkers {
public:
    // `lastShownId`: the highest id the window showed at start; rows above it are new.
    NotehubWorkers(NotehubShared& shared, NotehubSettings settings, ui::Hwnd window, std::int64_t lastShownId);
    ~NotehubWorkers();
    NotehubWorkers(const NotehubWorkers&) = delete;
    NotehubWorkers& operator=(const NotehubWorkers&) = delete;

    void Start();
    void Stop();

    // The host the notice thread polls and the network watch echoes ("host" or "host:port").
    const std::string& NoticeHost() const { return noticeHost_; }

private:
    void CrashWatch();
    void MessageWatch();
    void NoticeWatch();
    void NetWatch();
    bool EchoAnswered(const std::string& host, int port);
    // Waits `ms`; false once the threads are stopping.
    bool Wait(int ms);
    bool Stopping();

    NotehubShared& shared_;
    const NotehubSettings settings_;
    const ui::Hwnd window_;
    std::string noticeHost_;
    std::int64_t lastHandled_;
    std::mutex stopLock_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
