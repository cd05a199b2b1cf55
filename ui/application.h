#pragma once

#include <memory>

class QApplication;

namespace ui {

// The toolkit's application object of a program (the stand-in for CWinApp's start-up): numbers in
// the C locale, the font table for the Parts' faces, the dialog font, and no quitting when the last
// window closes (a program ends when its main dialog ends).
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int Exec(); // the message loop, until Quit
    static void Quit(int exitCode = 0);

private:
    std::unique_ptr<QApplication> app_;
};

// True on the thread that runs the windows.
bool IsUiThread();

// Runs queued messages and paints of the UI thread.
void PumpMessages();

} // namespace ui
