#pragma once

#include <QDir>
#include <QString>
#include <functional>
#include <vector>

#include "quotes_fixture.h"
#include "terminal/quotes/quote_list_messages.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/wnd.h"

namespace quotes_test {

// The sub-window container as the quotes list sees it: a window that keeps the text commands.
class Container : public ui::Wnd {
public:
    explicit Container(QRect rect = QRect(40, 40, 1300, 560)) {
        Create({}, ui::WS_VISIBLE, rect, nullptr);
        for (unsigned msg : {kMsgQuoteListText, kMsgChartText})
            MapMessage(msg, [this, msg](std::intptr_t, const ui::Payload& data) {
                if (const auto* command = data.Get<PaneTextCommand>()) commands.push_back({msg, *command});
                return 0;
            });
    }
    struct Received {
        unsigned msg;
        PaneTextCommand command;
    };
    // "wText|lText" of each command, in order.
    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const Received& r : commands)
            texts.push_back(r.command.wText + u'|' + r.command.lText);
        return texts;
    }
    std::vector<Received> commands;
};

// The window tests: the application object, and the catalogue loaded as for the contract lists.
class QuotesUiTest : public QuotesTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
};

// A modal run of `dialog` through the test seam: `act` presses its controls; a run it does not
// end is cancelled.
template <class D> int RunThroughSeam(ui::RecordingSeam& seam, D& dialog, std::function<void(D&)> act) {
    seam.AnswerModal([&](ui::Dialog& d) {
        act(static_cast<D&>(d));
        return ui::IDCANCEL;
    });
    return dialog.DoModal();
}

// A picture of a window for a person to look at, beside the install tree.
inline void SaveSnapshot(const ui::Wnd& wnd, const char* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + QString::fromUtf16(u"/../snapshots");
    QDir().mkpath(folder);
    ui::Window_SavePng(wnd, folder + u'/' + QString::fromUtf8(name));
}

} // namespace quotes_test
