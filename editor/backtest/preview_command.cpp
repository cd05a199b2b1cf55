/*
 * Opens the modal K-line preview for a strategy, after a warning if evaluations are running, and
 * forwards the runners' start and release to the evaluation module.
 */
#include "editor/backtest/preview_command.h"

#include "editor/backtest/preview_kline_dlg.h"
#include "editor/evaluation/evaluation.h"
#include "ui/seam.h"

void Preview_ShowForStrategy(const std::string& name, ui::Wnd* parent) {
    if (!Evaluation_IsAllIdle()) ui::MessageBox(QString::fromUtf16(u"正在评测策略,请停止再重试"));
    CDlgPreViewKline dialog(parent);
    dialog.LoadStrategy(name, false);
    dialog.DoModal();
}

void Preview_InitRunners() {
    Evaluation_Init();
}

void Preview_ReleaseRunners() {
    Evaluation_Release();
}
