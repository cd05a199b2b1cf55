/*
 * Offers the strategy models and conditional orders saved by an earlier run and brings back what
 * the user accepts. ReRunModal reads the saved model rows, asks about them, and either drops them
 * or passes them to RestartModels. The conditional orders come second, because whether a model was
 * restarted decides if the user is asked about the saved orders as well. The questions are modal
 * and everything runs in sequence, so a step can rely on the answers before it.
 */
#include "terminal/lists/last_run_reload.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "refdata/user_requests.h"
#include "strategy/models.h"
#include "terminal/lists/note_list.h"
#include "terminal/trading/trading_prompt.h"
#include "trading/books/account_view.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

int Ask(const QString& text, unsigned buttons, ui::Wnd* owner) {
    return ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), buttons | ui::MB_ICONQUESTION,
                          owner);
}

// The text is passed as an argument to "%s" and not as the format itself, so a percent sign in a
// strategy name is not taken for a conversion.
void Log(const char* tag, const QString& text) {
    File_Log(tag, "%s", ui::Text_ToGbk(text).c_str());
}

QString Gbk(const std::string& text) {
    return ui::Text_FromGbk(text);
}

// Restarts the saved models; whether one was restarted.
bool RestartModels(std::vector<trading::AutoTradeModel>& rows, CWndNoteList* panel, ui::Wnd* owner) {
    trading::TradingCore& core = Trade_Core();
    bool restarted = false;
    for (trading::AutoTradeModel& row : rows) {
        const QString strategy = Gbk(row.strPolicyModel);
        // A negative day count means the last date has passed. The user is told and the row is
        // skipped without being deleted here.
        if (core.instruments->DaysToLastDate(row.strCode) < 0) {
            Trading_Tell(u"%1已经过期,%2模型无法生成."_s.arg(Gbk(row.strCode), strategy), owner);
            continue;
        }
        // The mode is cleared before the model is created, and the same row is saved further down,
        // so the engine and the database both get the row after this change.
        row.emTradeMode = 0;
        const std::int32_t index = Modal_CreatModal(row);
        // Of the failures, this one alone also deletes the saved option. On -2 the row is kept, so
        // the model can be offered again once the indicator has been recompiled.
        if (index == -1) {
            Trading_Tell(strategy + u"指标不存在,请确认!"_s, owner);
            core.db.DelOneModalOption(row, false);
            continue;
        }
        if (index == -2) {
            Trading_Tell(strategy + u"策略指标的版本不一致,请重新编译指标!"_s, owner);
            continue;
        }
        // Other loader failures make no model; the row stays for the next start.
        if (index < 0) continue;
        const auto model = static_cast<std::size_t>(index);
        // The model is started before the questions are asked; the answer to the second one then
        // sets its state through Modal_ChangeModal.
        Modal_StartModal(model);
        const QString positions =
            u"发现上次运行(%1)策略时有持仓数据:\r\n\r\n理论空头量:%2,理论空头均价:%3\r\n理论多头量:%4,"
            u"理论多头均价:%5\r\n"
            u"实际空头量:%6,实际空头均价:%7\r\n实际多头量:%8,实际多头均价:%9 \r\n\r\n是否同步到策略?"_s
                .arg(strategy)
                .arg(row.nLogicShortPosition)
                .arg(row.dLogicShortPositionAvgPrice, 0, 'f', 2)
                .arg(row.nLogicLongPosition)
                .arg(row.dLogicLongPositionAvgPrice, 0, 'f', 2)
                .arg(row.ModalShortPosition)
                .arg(row.ModalShortPositionAvgPrice, 0, 'f', 2)
                .arg(row.ModalLongPosition)
                .arg(row.ModalLongPositionAvgPrice, 0, 'f', 2);
        // The message shows prices with two decimals, but the row itself is handed over, so the
        // model gets the unrounded values. On No the model is left without the saved position,
        // while the row is still saved below.
        if (Ask(positions, ui::MB_YESNO, owner) == ui::IDYES) Modal_SetLogicPosition(model, row);
        // The row is saved again in place: a second insert would offer the model twice next time.
        core.db.ModifyOneModalData(row);
        core.db.SaveOneRecordToModalOption(row, false, false);
        const bool run =
            Ask(u"是否要立即启动(%1)策略运行?"_s.arg(strategy), ui::MB_YESNO, owner) == ui::IDYES;
        Modal_ChangeModal(model, run ? 1 : 7);
        if (panel != nullptr) panel->AppendLoadedStrategy(row);
        // Counts as restarted even when the user chose not to run the model at once; what matters
        // to the caller is that the model exists again.
        restarted = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return restarted;
}

// The conditional orders of the current environment: kept, deleted or read from the database.
void ReloadConditionalOrders(const QString& prompt, bool restarted, ui::Wnd* owner) {
    std::vector<OptionRowRecord> listed;
    Trade_GetEntrustRows(listed);
    // Orders already in the list take precedence: OK leaves them as they are, Cancel deletes them,
    // and in both cases the database is not read.
    if (!listed.empty()) {
        if (Ask(prompt, ui::MB_OKCANCEL, owner) == ui::IDCANCEL) Trade_DelAllLimitOrder();
        return;
    }
    // After a restart the user has already agreed to the same prompt, so the test stops at its
    // first term and the saved orders are read without a second question.
    if (!restarted && Trade_Core().db.ReadOptionListNum() > 0 &&
        Ask(prompt, ui::MB_OKCANCEL, owner) == ui::IDCANCEL) {
        Trade_DelAllOptionRows();
        return;
    }
    Trade_ReadDbOptionList(g_tradeEnv.load());
}

} // namespace

QString LastRun_SimulationPrompt() {
    return u"发现实盘模拟有上次运行的模型策略和条件单,是否重新加载运行?"_s;
}

QString LastRun_RealPrompt() {
    return u"发现实盘有上次运行的模型策略和条件单,是否重新加载运行?"_s;
}

// Without saved models the first question is skipped, but the conditional orders may still raise
// the same prompt. A No to the models settles the orders too, so they are not asked about again.
// The strategy lists are reloaded on every path, since each of them may have changed what they
// show.
bool ReRunModal(const QString& prompt, std::int32_t env, CWndNoteList* panel, ui::Wnd* owner) {
    std::vector<trading::AutoTradeModel> rows;
    TradeDb_ReadAllModalOptions(rows, env);
    bool declined = false;
    bool restarted = false;
    if (!rows.empty()) {
        Log("CZephdeskDlg::ReRunModal", u">>>>>>>>>>>>>>>重新加载策略模型>>>>>>>>>>>>"_s);
        if (Ask(prompt, ui::MB_YESNO, owner) == ui::IDNO) {
            Trade_DeleteModalOptions();
            // Declined conditional orders leave the lists and the manager too, not only the table.
            Trade_DelAllLimitOrder();
            declined = true;
        } else {
            restarted = RestartModels(rows, panel, owner);
        }
    }
    if (!declined) {
        Data_SendUserRequest(kRequestUpdateOrderMa, "3|0");
        ReloadConditionalOrders(prompt, restarted, owner);
    }
    Trade_ReloadStrategyLists();
    Log("CZephdeskDlg::ReRunModal", u"==============重新加载策略模型结束=============="_s);
    return true;
}

// The address and port that are read serve only to test that both entries can be found. A failed
// lookup is reported to the user and does not stop the reload.
void LastRun_OnStartTimer(CWndNoteList* panel, ui::Wnd* owner) {
    std::string ip;
    int port = 0;
    if (!File_GetSeverValue(ip, port, 0))
        Trading_Tell(u"数据服务器信息错误,请检查网络是否正常,并请关闭软件在重启."_s, owner);
    if (!File_GetSeverValue(ip, port, 1))
        Trading_Tell(u"用户信息服务器信息错误,请检查网络是否正常,并请关闭软件在重启."_s, owner);
    Log("CZephdeskDlg::OnTimer", u"启动定时检查是否有模型"_s);
    ReRunModal(LastRun_SimulationPrompt(), ENV_REAL_SIM, panel, owner);
    // Comes after the reload so that the lists include the models and orders just brought back.
    if (panel != nullptr) panel->RefreshLists(CWndNoteList::kRefreshBoth);
}
