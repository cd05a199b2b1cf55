/*
 * Lists the quote servers, measures their round trip and load, and stores the user's choice of
 * server. OnRefresh starts a detached worker that writes its results into process-wide tables
 * under a lock and then posts a message to the page. ShowResults handles that message and fills
 * the list from the tables. The running flag admits one refresh at a time, across all instances of
 * the page. Each list item carries its server's index, which refresh and switch use to find the
 * address.
 */
#include "dialogs/network_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "foundation/network_check.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "platform/profile.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "terminal/controls/list_grids.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

const ControlSpec kControls[] = {
    {CDlgNetWorkStat::kIdRefresh, ControlKind::Button, u"刷新服务器状态", {}, QRect(16, 300, 130, 28)},
    {CDlgNetWorkStat::kIdSwitch, ControlKind::Button, u"切换服务器", {}, QRect(156, 300, 110, 28)},
};
const ui::DialogTemplate kTemplate{CDlgNetWorkStat::kIdd, u"网络状态", QSize(640, 340), kControls};

// The results of a refresh, told to the page that started it.
inline constexpr ui::Message<ui::WM_USER + 325> kMsgMeasured;

// Lives outside the page, since the detached worker may still be writing when the page is gone.
// The lock guards both maps; running is atomic and is read without it.
struct Measurements {
    std::mutex lock;
    std::map<std::string, int> roundTrips; // by ip: ms, -1 no reply, -2 empty host
    std::map<std::string, float> loads;    // by address
    std::atomic<bool> running{false};
};

Measurements& Tables() {
    static Measurements tables;
    return tables;
}

// The token of the load query (seven digits): the setting PushServerToken of [Defaults].
std::string LoadQueryToken() {
    const std::string ini = File_GetConfigIniPath();
    return ini.empty() ? std::string("0000000")
                       : platform::ProfileGetString(ini, "Defaults", "PushServerToken", "0000000");
}

// Returns the share of client places in use: 150 of 600 gives 0.25. An address without a colon, a
// failed download, a reply that is not a JSON object and a maximum of 0 all give 0, so a load of 0
// can also mean that nothing is known.
float QueryLoad(const std::string& address, const std::string& user, const std::string& token) {
    const auto colon = address.find(':');
    if (colon == std::string::npos) return 0;
    const std::string path = "market/get_push_server_clients?userid=" + Fun_UrlEscapeUtf8(Fun_GbkToUtf8(user)) +
                             "&token=" + Fun_UrlEscapeUtf8(token);
    std::string reply;
    Json::Value root;
    if (!HttpDownloadFileToMem(address.substr(0, colon), std::atoi(address.substr(colon + 1).c_str()), path, reply) ||
        !Json_Parse(reply, root) || !root.isObject())
        return 0;
    const int clients = std::atoi(Json_ValueAsText(root["client_num"]).c_str());
    const int most = std::atoi(Json_ValueAsText(root["max_client_num"]).c_str());
    return most == 0 ? 0.0f : static_cast<float>(clients) / static_cast<float>(most);
}

// The worker of a refresh: echoes each ip once, asks each address for its load.
void Measure(std::vector<std::string> ips, std::vector<std::string> addresses, std::string user, ui::Hwnd page) {
    SysPing echo;
    for (const std::string& ip : ips) {
        // The echo runs before the lock is taken, so readers of the tables don't wait for the
        // network. The load query below follows the same order.
        const int roundTrip = echo.PingHost(ip);
        std::lock_guard guard(Tables().lock);
        Tables().roundTrips[ip] = roundTrip;
    }
    echo.Close();
    const std::string token = LoadQueryToken();
    for (const std::string& address : addresses) {
        const float load = QueryLoad(address, user, token);
        std::lock_guard guard(Tables().lock);
        Tables().loads[address] = load;
    }
    // Cleared once all results are stored and before the message is posted, so a page handling the
    // message can start another refresh at once.
    Tables().running = false;
    ui::PostMessage(page, kMsgMeasured);
}

std::string IpOf(const std::string& address) {
    // Without a colon find returns npos, and the whole address is taken as the ip.
    return address.substr(0, address.find(':'));
}

} // namespace

// Grades in steps of 25 ms, tested from the slowest down, so the first match is the right band: 60
// fails 75, meets 50 and gives 一般. Of the negative values, -1 gives the timeout text and others an
// empty one.
QString NetWork_Grade(int t) {
    if (t >= 125) return QString::fromUtf16(u"极差");
    if (t >= 100) return QString::fromUtf16(u"较差");
    if (t >= 75) return QString::fromUtf16(u"差");
    if (t >= 50) return QString::fromUtf16(u"一般");
    if (t >= 25) return QString::fromUtf16(u"良好");
    if (t >= 0) return QString::fromUtf16(u"极好");
    return t == -1 ? QString::fromUtf16(u"测试超时") : QString();
}

// An ip that has not been measured gives -2, which keeps it apart from the -1 of a host that did
// not reply.
int NetWork_RoundTrip(const std::string& ip) {
    std::lock_guard guard(Tables().lock);
    const auto it = Tables().roundTrips.find(ip);
    return it == Tables().roundTrips.end() ? -2 : it->second;
}

float NetWork_Load(const std::string& address) {
    std::lock_guard guard(Tables().lock);
    const auto it = Tables().loads.find(address);
    return it == Tables().loads.end() ? 0.0f : it->second;
}

bool CDlgNetWorkStat::IsRefreshing() {
    return Tables().running;
}

CDlgNetWorkStat::CDlgNetWorkStat(ui::Wnd* parent)
    : Dialog(kTemplate, parent), list_(std::make_unique<CCommonOperList>()) {
    MapCommand(kIdRefresh, ui::BN_CLICKED, [this] { OnRefresh(); });
    MapCommand(kIdSwitch, ui::BN_CLICKED, [this] { OnSwitch(); });
    // The worker posts this message, so ShowResults runs on the page's side and the worker never
    // touches the list.
    MapMessage(kMsgMeasured, [this](std::intptr_t) { ShowResults(); });
}

CDlgNetWorkStat::~CDlgNetWorkStat() = default;

bool CDlgNetWorkStat::OnInitDialog() {
    list_->Create({}, ui::WS_VISIBLE | ui::WS_BORDER, QRect(16, 12, 606, 276), this, kIdList);
    list_->ModifyStyle(ui::LVS_NOCOLUMNHEADER, 0); // this list shows its column captions
    list_->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    list_->SetTextColor(ui::Rgb(0, 0, 0));
    CFuturesInstrumentInfo::GetHqIpList(names_, addresses_);
    // Names and addresses are paired by index. If their counts differ no pair can be relied on, so
    // both are dropped and the list stays empty.
    if (names_.size() != addresses_.size()) {
        names_.clear();
        addresses_.clear();
        return true;
    }
    std::vector<CCommonOperList::Row> rows;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        rows.push_back({ui::Text_FromGbk(names_[i]), ui::Text_FromGbk(IpOf(addresses_[i])), {}, {}, {}, {}});
        ips_.push_back(IpOf(addresses_[i]));
    }
    // Several addresses can share an ip with different ports, and each ip needs only one echo.
    // unique removes adjacent repeats only, hence the sort. addresses_ itself is not sorted,
    // because it must stay in step with names_.
    std::sort(ips_.begin(), ips_.end());
    ips_.erase(std::unique(ips_.begin(), ips_.end()), ips_.end());
    list_->ColumnWidths().assign(6, 100);
    const char16_t* captions[] = {u"服务器名称", u"IP", u"ping值", u"网络状态", u"负载", u"选用"};
    std::vector<QString> headers;
    for (const char16_t* caption : captions)
        headers.push_back(QString::fromUtf16(caption));
    list_->SetColumns(headers, rows);
    // Rows go in at the top: item k shows server n - 1 - k.
    const int count = list_->GetItemCount();
    // With three servers, items 0, 1 and 2 get the indexes 2, 1 and 0.
    for (int item = 0; item < count; ++item)
        list_->SetItemData(item, count - 1 - item);
    return true;
}

void CDlgNetWorkStat::OnRefresh() {
    // exchange sets the flag and returns its old value in one step, so two calls can't both start
    // a worker.
    if (Tables().running.exchange(true)) return; // one refresh at a time: they share the tables
    // The thread receives its own copies of the lists and the user id, plus the window handle
    // instead of a pointer to the page. It can therefore run on after the page is destroyed.
    std::thread(Measure, ips_, addresses_, UserIdentity::GetUserId(), GetSafeHwnd()).detach();
}

void CDlgNetWorkStat::ShowResults() {
    for (int item = 0; item < list_->GetItemCount(); ++item) {
        const std::size_t server = static_cast<std::size_t>(list_->GetItemData(item));
        if (server >= addresses_.size()) continue;
        const int roundTrip = NetWork_RoundTrip(IpOf(addresses_[server]));
        // A host that did not reply gets an empty cell here, while the next column shows the
        // timeout text.
        list_->SetItemText(item, 2, roundTrip == -1 ? QString() : QString::number(roundTrip) + QStringLiteral("ms"));
        list_->SetItemText(item, 3, NetWork_Grade(roundTrip));
        char load[32];
        // The load is a fraction, so 0.256 is shown as 25.60%.
        std::snprintf(load, sizeof load, "%.2f%%", NetWork_Load(addresses_[server]) * 100);
        list_->SetItemText(item, 4, QString::fromLatin1(load));
    }
}

void CDlgNetWorkStat::OnSwitch() {
    const int item = list_->GetClickedRow();
    if (item < 0 || item >= list_->GetItemCount()) return;
    const std::size_t server = static_cast<std::size_t>(list_->GetItemData(item));
    if (server >= addresses_.size()) return;
    const std::string& address = addresses_[server];
    const auto colon = address.find(':');
    // Requires text on both sides of the colon: an address without a host or without a port can't
    // be selected.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return;
    // Rewrites the column in every row, so the mark of an earlier choice disappears.
    for (int row = 0; row < list_->GetItemCount(); ++row)
        list_->SetItemText(row, 5, row == item ? QString::fromUtf16(u"是") : QString());
    JsonDocFile sysset;
    sysset.Open(File_GetFullPath("config/sysset.json"));
    // The server is stored by name, not by address. The running connection is left alone, as the
    // message below tells the user.
    sysset.SetValue("SelectedServer", names_[server]);
    ui::MessageBox(QString::fromUtf16(u"下回启动时将会连接新设置的服务器"));
}
