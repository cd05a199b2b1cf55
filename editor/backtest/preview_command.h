#pragma once

// The editor's K-line preview command, without the chart's headers (their Qt settings differ
// from the editing view's).

#include <string>

namespace ui {
class Wnd;
}

// The evaluation runners the preview uses (the runner headers clash with the editing view's Qt
// settings too): made at the editor's start, stopped and destroyed at its end.
void Preview_InitRunners();
void Preview_ReleaseRunners();
// A warning while an evaluation runs, then the preview dialog for the strategy (GBK), modal.
void Preview_ShowForStrategy(const std::string& name, ui::Wnd* parent);
