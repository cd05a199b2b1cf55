/*
 * Drives the terminal without a user, from a timer that ticks once a second. Each tick answers
 * open message boxes and then looks for a ready main window. Until one appears the login limit
 * counts from the start; from then on a second clock sets the times of the pictures and the end of
 * the run. Either ending stops the timer, so the closing command is sent once.
 */
#include "terminal/app/headless_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "terminal/app/main_window.h"
#include "ui/snapshot.h"
#include "ui/wnd_internal.h"

namespace {

// Unset, empty, non-numeric, zero and negative settings all give the fallback; "15s" gives 15,
// because atoi stops at the first non-digit.
int SecondsSetting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

// The first visible top-level window of that class.
template <class W> W* FindWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            if (auto* window = dynamic_cast<W*>(ui::Wnd_FromWidget(widget))) return window;
    return nullptr;
}

class HeadlessRun : public QObject {
public:
    HeadlessRun(QString folder, int every, int total, int login)
        : QObject(qApp), folder_(std::move(folder)), every_(every), total_(total), login_(login) {
        QDir().mkpath(folder_);
        started_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start(1000);
    }

private:
    void Save(ui::Wnd& window, const QString& name) {
        const QString path = QDir(folder_).absoluteFilePath(name);
        if (ui::Window_SavePng(window, path)) {
            std::printf("%s\n", path.toUtf8().constData());
            std::fflush(stdout);
        }
    }

    // Nobody is there to read a message box: its text goes to stdout and it is answered by its
    // default button.
    static void AnswerMessageBoxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            std::printf("message box: %s\n", box->text().toUtf8().constData());
            std::fflush(stdout);
            // Default button first, then the escape button; done(0) ends a box that has neither.
            QAbstractButton* button = box->defaultButton();
            if (button == nullptr) button = box->escapeButton();
            if (button != nullptr)
                button->click();
            else
                box->done(0);
        }
    }

    void Step() {
        CZephdeskDlg* main = FindWindow<CZephdeskDlg>();
        // Comes before the early returns below, so boxes are also answered while the login is
        // still waiting.
        AnswerMessageBoxes();
        if (main == nullptr || !main->UiReady()) {
            // Once the main window has been seen, its absence no longer counts as a failed login
            // and the tick does nothing.
            if (mainSeen_.isValid() || started_.elapsed() < login_ * 1000LL) return;
            // No main window in time: the login as it stands, then cancelled.
            if (auto* other = FindWindow<ui::Dialog>()) {
                Save(*other, QStringLiteral("login.png"));
                other->OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
            }
            timer_.stop();
            return;
        }
        if (!mainSeen_.isValid()) mainSeen_.start();
        const qint64 seconds = mainSeen_.elapsed() / 1000;
        // Tested before the interval, so a tick that meets both saves one picture. Second 60 gives
        // "main-060s.png"; the padding keeps the names in time order up to 999.
        if (seconds >= total_) {
            Save(*main, QStringLiteral("main-%1s.png").arg(seconds, 3, 10, QLatin1Char('0')));
            // Stopped before the close command, so no later tick acts on a window that is closing.
            timer_.stop();
            main->OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
            return;
        }
        if (seconds >= next_) {
            Save(*main, QStringLiteral("main-%1s.png").arg(seconds, 3, 10, QLatin1Char('0')));
            // Counted from the actual second: with an interval of 10, a picture taken at 11 puts
            // the next at 21, and a delay is not followed by a burst of pictures.
            next_ = seconds + every_;
        }
    }

    QString folder_;
    int every_;
    int total_;
    int login_;
    qint64 next_ = 0;
    QElapsedTimer started_;
    QElapsedTimer mainSeen_;
    QTimer timer_;
};

} // namespace

void HeadlessRun_Install() {
    const char* folder = std::getenv("ZEPHDESK_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    // Owned by qApp, its QObject parent, which deletes it; hence no pointer is kept.
    new HeadlessRun(QString::fromLocal8Bit(folder), SecondsSetting("ZEPHDESK_SCREENSHOT_EVERY", 10),
                    SecondsSetting("ZEPHDESK_RUN_SECONDS", 60),
                    SecondsSetting("ZEPHDESK_LOGIN_SECONDS", 120));
}
