#include "ui/application.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <clocale>
#include <future>
#include <memory>
#include <mutex>

#include "ui/font.h"
#include "ui/wnd_internal.h"

using namespace Qt::StringLiterals;

// fontconfig keeps its caches to the end of the process, and so does the D-Bus library that Qt's
// X11 platform uses on a real display; they are not leaks of the suite.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}

namespace ui {

Application::Application(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
    // QApplication takes the environment's locale; numbers in files and replies use ".".
    std::setlocale(LC_NUMERIC, "C");
    Font_InstallTable();
    QApplication::setFont(Font_Point(90, u"宋体"_s));
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

int Application::Exec() {
    return QApplication::exec();
}

void Application::Quit(int exitCode) {
    QApplication::exit(exitCode);
}

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void PumpMessages() {
    QApplication::processEvents(QEventLoop::AllEvents);
}

namespace detail {

namespace {

// Qt's event queue is invisible to thread checkers, so a call is made, posted and taken under one
// lock of ours: what the caller wrote before is then seen to happen before the call runs.
std::mutex& HandOverLock() {
    static std::mutex lock;
    return lock;
}

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(Type()), call_(std::move(call)) {}
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    std::function<void()> call_;
};

class CallReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        // The event was made by the posting thread: even its type is read under the hand-over lock.
        bool isCall = false;
        std::function<void()> call;
        {
            std::lock_guard lock(HandOverLock());
            isCall = event->type() == CallEvent::Type();
            if (isCall) call = std::move(static_cast<CallEvent*>(event)->call_);
        }
        if (!isCall) return QObject::event(event);
        call();
        return true;
    }
};

QObject* Receiver() {
    static const std::unique_ptr<CallReceiver> receiver = [] {
        auto made = std::make_unique<CallReceiver>();
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return receiver.get();
}

} // namespace

void RunOnUiThread(std::function<void()> call, bool wait) {
    if (IsUiThread() || QCoreApplication::instance() == nullptr) {
        call();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::function<void()> task = wait ? std::function<void()>([&call, &done] {
        call();
        done.set_value();
    })
                                      : std::move(call);
    // Made before the lock is taken: making it sends it an event, which takes the lock.
    QObject* receiver = Receiver();
    {
        std::lock_guard lock(HandOverLock());
        QCoreApplication::postEvent(receiver, std::make_unique<CallEvent>(std::move(task)).release());
    }
    if (wait) finished.wait();
}

} // namespace detail

} // namespace ui
