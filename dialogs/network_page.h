#pragma once

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/message.h"

class CCommonOperList;

// "网络状态": the quote servers the terminal may use, how fast each answers an echo and how
// loaded it is, and the choice of the server for the next start (the key "SelectedServer" of
// config/sysset.json). A refresh measures on a worker thread of its own; the window goes on, and
// the results come back to it as a message, so a page closed meanwhile is simply not updated.
class CDlgNetWorkStat : public ui::Dialog {
public:
    static constexpr int kIdd = 325;
    enum : int { kIdList = 1131, kIdRefresh = 1132, kIdSwitch = 1133 };

    explicit CDlgNetWorkStat(ui::Wnd* parent);
    ~CDlgNetWorkStat() override;

    CCommonOperList& List() { return *list_; }
    // Whether a refresh is running; a second one is not started meanwhile.
    static bool IsRefreshing();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnRefresh();
    void ShowResults();
    void OnSwitch();

    std::unique_ptr<CCommonOperList> list_;
    std::vector<std::string> names_;
    std::vector<std::string> addresses_;
    std::vector<std::string> ips_; // distinct, sorted
};

// The grade of a round trip in milliseconds ("极好" ... "极差", "测试超时" for -1).
QString NetWork_Grade(int roundTripMs);

// The last measurements of the process: round trip by ip, load (clients / maximum) by address.
int NetWork_RoundTrip(const std::string& ip);
float NetWork_Load(const std::string& address);
