#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/seam.h"

namespace ui {

// What a window showed through the seam.
struct SeamRecord {
    enum class Kind { MessageBox, FileDialog, ColorDialog, FontDialog, Modal, Menu, Url };
    Kind kind = Kind::MessageBox;
    QString caption; // message box caption, dialog caption, file dialog title
    QString text;    // message text, menu items joined by "|", the address
    unsigned type = 0;
};

// The seam of tests, installed for its lifetime: it keeps every request and answers it from
// queued answers, or with the defaults (the first button of a message box, cancel for the common
// dialogs and modal runs, no command for menus). Answers are taken in order.
class RecordingSeam : public DialogSeam {
public:
    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    const std::vector<SeamRecord>& Records() const { return records_; }
    std::vector<SeamRecord> RecordsOf(SeamRecord::Kind kind) const;
    QStringList MessageTexts() const;
    void Clear() { records_.clear(); }

    void AnswerMessageBox(int answer) { boxAnswers_.push_back(answer); }
    void AnswerFileDialog(std::optional<QString> path) { fileAnswers_.push_back(std::move(path)); }
    void AnswerColorDialog(std::optional<ColorRef> color) { colorAnswers_.push_back(color); }
    void AnswerFontDialog(std::optional<FontChoice> font) { fontAnswers_.push_back(std::move(font)); }
    void AnswerMenu(int command) { menuAnswers_.push_back(command); }
    // A modal run: `answer` gets the dialog after its initialisation, shown; it may fill and press
    // its controls. The run ends with the code the dialog ended with, else with what `answer`
    // returns. Handlers are used in order; without one the run is cancelled.
    void AnswerModal(std::function<int(Dialog&)> answer) { modalAnswers_.push_back(std::move(answer)); }
    // The answer of URL openings (true by default).
    void SetOpenUrlResult(bool opened) { urlResult_ = opened; }

    int ShowMessageBox(const MessageBoxRequest& request, Wnd* owner) override;
    std::optional<QString> ShowFileDialog(const FileDialogRequest& request, Wnd* owner) override;
    std::optional<ColorRef> ShowColorDialog(ColorRef initial, Wnd* owner) override;
    std::optional<FontChoice> ShowFontDialog(const FontChoice& initial, Wnd* owner) override;
    int RunModal(Dialog& dialog) override;
    int TrackPopupMenu(Menu& menu, const QPoint& screenPoint, Wnd* owner) override;
    bool OpenUrl(const QString& url) override;

private:
    std::vector<SeamRecord> records_;
    std::deque<int> boxAnswers_;
    std::deque<std::optional<QString>> fileAnswers_;
    std::deque<std::optional<ColorRef>> colorAnswers_;
    std::deque<std::optional<FontChoice>> fontAnswers_;
    std::deque<int> menuAnswers_;
    std::deque<std::function<int(Dialog&)>> modalAnswers_;
    bool urlResult_ = true;
};

} // namespace ui
