/*
 * Stands in for the user during tests: each request that reaches the seam is stored as a
 * SeamRecord and then answered from a queue of its kind. The test queues its answers before
 * running the code that asks; a request that finds its queue empty gets a default. URL openings
 * have no queue, as one stored flag answers them all.
 */
#include "ui/recording_seam.h"

#include "ui/dialog.h"
#include "ui/menu.h"

namespace ui {

namespace {

// Moves out the front answer and removes it, so each queued answer serves one request; an empty
// queue yields the fallback.
template <class T> T TakeOr(std::deque<T>& answers, T fallback) {
    if (!answers.empty()) {
        fallback = std::move(answers.front());
        answers.pop_front();
    }
    return fallback;
}

// The next answer of a dialog that may be cancelled; cancelled when none is queued.
template <class T> std::optional<T> TakeAnswer(std::deque<std::optional<T>>& answers) {
    // A queued nullopt and an empty queue look the same to the caller: both mean cancelled.
    std::optional<T> answer;
    if (!answers.empty()) {
        answer.swap(answers.front());
        answers.pop_front();
    }
    return answer;
}

// The answer of a box whose buttons no test chose: its first button.
int FirstButton(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

} // namespace

RecordingSeam::RecordingSeam() {
    SetDialogSeamForTesting(this);
}

RecordingSeam::~RecordingSeam() {
    // Clears the slot instead of restoring an earlier seam, so instances must not overlap in
    // lifetime.
    SetDialogSeamForTesting(nullptr);
}

std::vector<SeamRecord> RecordingSeam::RecordsOf(SeamRecord::Kind kind) const {
    std::vector<SeamRecord> found;
    for (const SeamRecord& record : records_) {
        if (record.kind == kind) found.push_back(record);
    }
    return found;
}

QStringList RecordingSeam::MessageTexts() const {
    QStringList texts;
    for (const SeamRecord& record : RecordsOf(SeamRecord::Kind::MessageBox))
        texts << record.text;
    return texts;
}

int RecordingSeam::ShowMessageBox(const MessageBoxRequest& request, Wnd* /*owner*/) {
    records_.push_back({SeamRecord::Kind::MessageBox, request.caption, request.text, request.type});
    return TakeOr(boxAnswers_, FirstButton(request.type));
}

std::optional<QString> RecordingSeam::ShowFileDialog(const FileDialogRequest& request, Wnd* /*owner*/) {
    records_.push_back({SeamRecord::Kind::FileDialog, request.title, FileFilter_FromWindows(request.filter),
                        request.save ? 1u : 0u});
    return TakeAnswer(fileAnswers_);
}

std::optional<ColorRef> RecordingSeam::ShowColorDialog(ColorRef initial, Wnd* /*owner*/) {
    records_.push_back({SeamRecord::Kind::ColorDialog, {}, QString::number(initial), 0});
    return TakeAnswer(colorAnswers_);
}

std::optional<FontChoice> RecordingSeam::ShowFontDialog(const FontChoice& initial, Wnd* /*owner*/) {
    records_.push_back({SeamRecord::Kind::FontDialog, {}, initial.font.faceName, 0});
    return TakeAnswer(fontAnswers_);
}

int RecordingSeam::RunModal(Dialog& dialog) {
    records_.push_back(
        {SeamRecord::Kind::Modal, dialog.GetWindowText(), QString::number(dialog.GetTemplateId()), 0});
    // Taken before PrepareModal, so a modal run nested in this dialog's preparation or answer gets
    // the next handler. The handler is used up even if preparation already ends the dialog.
    const auto answer = TakeOr<std::function<int(Dialog&)>>(modalAnswers_, nullptr);
    dialog.PrepareModal();
    if (!dialog.HasEnded()) {
        const int result = answer ? answer(dialog) : IDCANCEL;
        // A handler that ended the dialog itself has fixed the result; its return value counts
        // only while the dialog is still open.
        if (!dialog.HasEnded()) dialog.EndDialog(result);
    }
    return dialog.GetResult();
}

int RecordingSeam::TrackPopupMenu(Menu& menu, const QPoint& /*screenPoint*/, Wnd* /*owner*/) {
    QStringList texts;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        texts << menu.GetItem(i)->text;
    records_.push_back({SeamRecord::Kind::Menu, {}, texts.join(u'|'), 0});
    return TakeOr(menuAnswers_, 0);
}

bool RecordingSeam::OpenUrl(const QString& url) {
    records_.push_back({SeamRecord::Kind::Url, {}, url, 0});
    return urlResult_;
}

} // namespace ui
