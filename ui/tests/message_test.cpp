/*
 * Checks how messages, commands, message boxes and sounds travel between threads and windows. A
 * sent message runs its handler at once and returns the result, while a posted one waits in a
 * queue until the UI thread processes events. The tests therefore start workers, let WaitUntil
 * turn the event loop until the effect shows, and only then compare. Receiver is the common target
 * and records the tick messages that reach it.
 */
#include <QPoint>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"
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

struct TickNote {
    std::string code;
    double price = 0;
};

constexpr Message<WM_USER + 110, TickNote> kTickMessage;
constexpr Message<WM_USER + 111> kInboxMessage;
// Carries an address, so it is only ever sent here: the call ends while the pointed-to variable
// still exists, which a queued message could not promise.
constexpr Message<WM_USER + 1, int*> kFillMessage;
constexpr Message<WM_USER + 2> kUnmapped;
constexpr Message<WM_USER + 3, QString> kTextMessage;
// This and the next constant share one number and differ in the code, 8 or 9, which selects the
// handler and so the payload type. Their handlers receive the payload alone, without a wParam.
constexpr Message<WM_USER + 4, QPoint, 8> kCodedPoint;
constexpr Message<WM_USER + 4, QString, 9> kCodedText;

// A window that keeps what reached it and on which thread.
class Receiver : public Wnd {
public:
    Receiver() {
        Create({}, WS_VISIBLE, QRect(0, 0, 50, 50), nullptr);
        // Taken by every Receiver from the start, so a test that maps this message again gets an
        // error.
        MapMessage(kTickMessage, [this](std::intptr_t wParam, const TickNote& tick) {
            onUiThread.push_back(IsUiThread());
            codes.push_back(wParam);
            ticks.push_back(tick);
        });
    }
    // The three vectors grow together, so index i describes the same message in each.
    std::vector<bool> onUiThread;
    std::vector<std::intptr_t> codes;
    std::vector<TickNote> ticks;
};

class MessageTest : public UiTest {};

TEST_F(MessageTest, PostedMessageFromWorkerArrivesOnUiThreadWithItsPayload) {
    Receiver receiver;
    const Hwnd handle = receiver.GetSafeHwnd();
    ASSERT_NE(handle, 0u);
    // The worker gets the handle by value and never touches the window object itself. A failed
    // ASSERT inside the lambda ends only the lambda, and the size check after the join catches the
    // shortfall.
    std::thread worker([handle] {
        for (int i = 0; i < 100; ++i) {
            TickNote note{"rb2405", 3500.0 + i};
            ASSERT_TRUE(PostMessage(handle, kTickMessage, i, note));
            note.code = "overwritten"; // the posted copy is not touched
        }
    });
    // After the join all 100 messages are queued, yet this thread has processed no events, so the
    // handler cannot have run.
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
    // The handler's return value becomes the result of SendMessage, and the caller's variable is
    // written before that call returns.
    receiver.MapMessage(kFillMessage, [&](std::intptr_t, int* out) -> std::intptr_t {
        *out = 15;
        return 1;
    });
    EXPECT_EQ(SendMessage(&receiver, kFillMessage, 0, &filled), 1);
    EXPECT_EQ(filled, 15);
    EXPECT_EQ(SendMessage(&receiver, kUnmapped), 0); // no handler
}

TEST_F(MessageTest, TextLiteralsTravelAsTextAndCodesPickTheirHandler) {
    Receiver receiver;
    std::vector<QString> texts;
    std::vector<QPoint> points;
    receiver.MapMessage(kTextMessage, [&](std::intptr_t, const QString& text) { texts.push_back(text); });
    receiver.MapMessage(kCodedPoint, [&](const QPoint& point) { points.push_back(point); });
    receiver.MapMessage(kCodedText, [&](const QString& text) { texts.push_back(text); });
    SendMessage(&receiver, kTextMessage, 0, u"加入自选");
    // Only queued here; its handler runs inside WaitUntil below. That is why the sent text comes
    // first in the list, and why the wait is for two texts.
    ASSERT_TRUE(PostMessage(receiver.GetSafeHwnd(), kCodedText, u"交易此合约"));
    SendMessage(&receiver, kCodedPoint, QPoint(3, 4));
    ASSERT_TRUE(test::WaitUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(texts, (std::vector<QString>{u"加入自选"_s, u"交易此合约"_s}));
    EXPECT_EQ(points, std::vector<QPoint>{QPoint(3, 4)});
}

TEST_F(MessageTest, MappingTwiceOrUnderTwoTypesIsAnError) {
    Receiver receiver;
    EXPECT_THROW(receiver.MapMessage(kTickMessage, [](std::intptr_t, const TickNote&) {}), std::logic_error);
    // Registers code 8 of this number. Repeating the same code fails, and so does mapping the bare
    // number, although code 9 would still be free.
    receiver.MapMessage(kCodedPoint, [](const QPoint&) {});
    EXPECT_THROW(receiver.MapMessage(kCodedPoint, [](const QPoint&) {}), std::logic_error);
    // One number either carries codes or not.
    EXPECT_THROW(receiver.MapMessage(Message<WM_USER + 4>{}, [](std::intptr_t) {}), std::logic_error);
    // A second declaration of a message with another payload type.
    EXPECT_THROW(receiver.MapMessage(Message<WM_USER + 110, int>{}, [](std::intptr_t, int) {}),
                 std::logic_error);
    receiver.MapCommand(IDOK, BN_CLICKED, [] {});
    EXPECT_THROW(receiver.MapCommand(IDOK, BN_CLICKED, [] {}), std::logic_error);
}

TEST_F(MessageTest, AParentMappingCommandsByNumberSeesItsControlsAndMenus) {
    Receiver parent;
    std::vector<std::intptr_t> commands;
    // The -1 marks this more specific entry, so the final list shows that OK did not also reach
    // the handler for the whole message.
    parent.MapCommand(IDOK, BN_CLICKED, [&] { commands.push_back(-1); });
    parent.MapMessage(kWmCommand, [&](std::intptr_t wParam) { commands.push_back(wParam); });
    Button apply;
    Button ok;
    ASSERT_TRUE(apply.Create(u"应用"_s, WS_VISIBLE | WS_CHILD, QRect(0, 0, 40, 20), &parent, 1001));
    ASSERT_TRUE(ok.Create(u"确定"_s, WS_VISIBLE | WS_CHILD, QRect(0, 20, 40, 20), &parent, IDOK));
    apply.Click();
    ok.Click(); // the (id, code) entry takes it
    // A menu command has 0 in the high word, so the value arrives as plain 10105.
    ASSERT_TRUE(PostMessage(parent.GetSafeHwnd(), kWmCommand, MakeWParam(10105, 0)));
    ASSERT_TRUE(test::WaitUntil([&] { return commands.size() == 3; }));
    EXPECT_EQ(commands, (std::vector<std::intptr_t>{MakeWParam(1001, BN_CLICKED), -1, 10105}));
}

TEST_F(MessageTest, PostDropsMessagesToClosedWindows) {
    auto receiver = std::make_unique<Receiver>();
    const Hwnd handle = receiver->GetSafeHwnd();
    EXPECT_TRUE(PostMessage(handle, kTickMessage, 1, TickNote{"cu", 1}));
    receiver.reset(); // the queued message dies with the window
    EXPECT_FALSE(PostMessage(handle, kTickMessage, 2, TickNote{"cu", 2}));
    EXPECT_EQ(Wnd_FromHandle(handle), nullptr);
    // Turns the event loop once the window is gone, so a message left in the queue would come out
    // here.
    test::ProcessEvents(10);
}

TEST_F(MessageTest, InboxFilledByWorkersIsDrainedOnTheUiThreadAfterOneNotice) {
    Receiver receiver;
    Inbox<TickNote> inbox(receiver.GetSafeHwnd(), kInboxMessage);
    std::atomic<int> notices = 0;
    std::vector<TickNote> drained;
    // One notice may stand for many entries, so the handler takes everything there is. The entries
    // are moved out of the drained batch, not out of the inbox.
    receiver.MapMessage(kInboxMessage, [&](std::intptr_t) {
        ++notices;
        for (TickNote& note : inbox.Drain())
            drained.push_back(std::move(note));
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
    // Gives late notices a chance to run before the totals are checked: 4 workers times 250
    // entries must give exactly 1000, with no duplicates.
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
    // The wait must come before the join. The worker is blocked until this thread answers, so
    // joining first would leave both waiting for ever. 0 means no answer yet, as IDNO is not 0.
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
    // Joining first works here, unlike with the message box, because the request does not wait for
    // the sound to be played.
    worker.join();
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Played().size() == 1; }));
    EXPECT_EQ(sink.Played()[0], u"/sounds/下单.wav"_s);
}

} // namespace
