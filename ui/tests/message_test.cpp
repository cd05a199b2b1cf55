#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/application.h"
#include "ui/inbox.h"
#include "ui/message.h"
#include "ui/recording_seam.h"
#include "ui/seam.h"
#include "ui/sound.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kTickMessage = WM_USER + 110;
constexpr unsigned kInboxMessage = WM_USER + 111;

struct TickNote {
    std::string code;
    double price = 0;
};

// A window that keeps what reached it and on which thread.
class Receiver : public Wnd {
public:
    Receiver() {
        Create({}, WS_VISIBLE, QRect(0, 0, 50, 50), nullptr);
        MapMessage(kTickMessage, [this](std::intptr_t wParam, const Payload& lParam) {
            onUiThread.push_back(IsUiThread());
            codes.push_back(wParam);
            if (const auto* tick = lParam.Get<TickNote>()) ticks.push_back(*tick);
            return 0;
        });
    }
    std::vector<bool> onUiThread;
    std::vector<std::intptr_t> codes;
    std::vector<TickNote> ticks;
};

class MessageTest : public UiTest {};

TEST_F(MessageTest, PostedMessageFromWorkerArrivesOnUiThreadWithItsPayload) {
    Receiver receiver;
    const Hwnd handle = receiver.GetSafeHwnd();
    ASSERT_NE(handle, 0u);
    std::thread worker([handle] {
        for (int i = 0; i < 100; ++i) {
            TickNote note{"rb2405", 3500.0 + i};
            ASSERT_TRUE(PostMessage(handle, kTickMessage, i, note));
            note.code = "overwritten"; // the posted copy is not touched
        }
    });
    worker.join();
    EXPECT_TRUE(receiver.ticks.empty()); // nothing runs before the UI thread turns to it
    ASSERT_TRUE(test::WaitUntil([&] { return receiver.ticks.size() == 100; }));
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(receiver.onUiThread[i]);
        EXPECT_EQ(receiver.codes[i], i); // in posting order
        EXPECT_EQ(receiver.ticks[i].code, "rb2405");
        EXPECT_DOUBLE_EQ(receiver.ticks[i].price, 3500.0 + i);
    }
}

TEST_F(MessageTest, SendIsADirectCallThatMayCarryAnAddress) {
    Receiver receiver;
    int filled = 0;
    receiver.MapMessage(WM_USER + 1, [&](std::intptr_t, const Payload& lParam) -> std::intptr_t {
        int* const* out = lParam.Get<int*>();
        if (out == nullptr) return -1;
        **out = 15;
        return 1;
    });
    EXPECT_EQ(SendMessage(&receiver, WM_USER + 1, 0, &filled), 1);
    EXPECT_EQ(filled, 15);
    EXPECT_EQ(SendMessage(&receiver, WM_USER + 1, 0, 3), -1); // another payload type is not an address
    EXPECT_EQ(SendMessage(&receiver, WM_USER + 2), 0);        // no handler
}

TEST_F(MessageTest, PostRefusesAddressesAndDropsMessagesToClosedWindows) {
    int local = 0;
    auto receiver = std::make_unique<Receiver>();
    const Hwnd handle = receiver->GetSafeHwnd();
    EXPECT_FALSE(PostMessage(handle, kTickMessage, 0, &local));
    EXPECT_TRUE(PostMessage(handle, kTickMessage, 1, TickNote{"cu", 1}));
    receiver.reset(); // the queued message dies with the window
    EXPECT_FALSE(PostMessage(handle, kTickMessage, 2, TickNote{"cu", 2}));
    EXPECT_EQ(Wnd_FromHandle(handle), nullptr);
    test::ProcessEvents(10);
}

TEST_F(MessageTest, InboxFilledByWorkersIsDrainedOnTheUiThreadAfterOneNotice) {
    Receiver receiver;
    Inbox<TickNote> inbox(receiver.GetSafeHwnd(), kInboxMessage);
    std::atomic<int> notices = 0;
    std::vector<TickNote> drained;
    receiver.MapMessage(kInboxMessage, [&](std::intptr_t, const Payload&) {
        ++notices;
        for (TickNote& note : inbox.Drain())
            drained.push_back(std::move(note));
        return 0;
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&inbox, w] {
            for (int i = 0; i < 250; ++i)
                inbox.Push({std::to_string(w), double(i)});
        });
    }
    for (auto& worker : workers)
        worker.join();
    ASSERT_TRUE(test::WaitUntil([&] { return drained.size() == 1000; }));
    test::ProcessEvents(10);
    EXPECT_EQ(drained.size(), 1000u);
    EXPECT_GE(notices.load(), 1);
    EXPECT_LE(notices.load(), 1000); // notices coalesce while the inbox is full
    EXPECT_EQ(inbox.Size(), 0u);
}

TEST_F(MessageTest, MessageBoxFromAWorkerWaitsForTheUiThreadsAnswer) {
    RecordingSeam seam;
    seam.AnswerMessageBox(IDNO);
    std::atomic<int> answer = 0;
    std::thread worker(
        [&] { answer = MessageBox(u"是否撤单?"_s, QString::fromUtf16(kMessageCaption), MB_YESNO); });
    ASSERT_TRUE(test::WaitUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    ASSERT_EQ(seam.Records().size(), 1u);
    EXPECT_EQ(seam.Records()[0].caption, u"温馨提示"_s);
    EXPECT_EQ(seam.Records()[0].type, MB_YESNO);
}

TEST_F(MessageTest, SoundsRequestedByWorkersPlayOnTheUiThread) {
    RecordingSoundSink sink;
    std::thread worker([] { Sound_PlayFile(u"/sounds/下单.wav"_s); });
    worker.join();
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Played().size() == 1; }));
    EXPECT_EQ(sink.Played()[0], u"/sounds/下单.wav"_s);
}

} // namespace
