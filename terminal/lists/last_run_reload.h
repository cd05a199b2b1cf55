#pragma once

// The reload of the last run: the strategy models and conditional orders the trade database
// kept are offered to run again, after the main window's start and after a broker login or
// logout.

#include <QString>
#include <cstdint>

class CWndNoteList;
namespace ui {
class Wnd;
}

// The prompts of the simulation (start, logout) and of the real account (login).
QString LastRun_SimulationPrompt();
QString LastRun_RealPrompt();

// Asks `prompt` about the saved models of environment `env` and reloads what the user keeps;
// restarted models are appended to the panel's loaded strategies. Conditional orders are those of
// the current environment. Always true.
bool ReRunModal(const QString& prompt, std::int32_t env, CWndNoteList* panel, ui::Wnd* owner = nullptr);

// Timer 1 of the main window: the server entries checked, the simulation's last run offered,
// both lists of the panel rebuilt.
void LastRun_OnStartTimer(CWndNoteList* panel, ui::Wnd* owner = nullptr);
