#pragma once

// The process's evaluation runners, addressed by their index in one list (creation order;
// deleting one moves the later ones down). Called from the window thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/evaluation/run_modal.h"

// Empties the list and rebuilds the formula catalogue of the logged-in user. The first call also
// has the process keep the memory it frees (platform::KeepFreedMemory).
void Evaluation_Init();
// A runner for the settings: its status (the strategy's id, or -1 / -2 as RunModalClass says);
// only a runner that loaded its strategy joins the list.
int Evaluation_CreatModal(const trading::AutoTradeModel& settings);
bool Evaluation_ResetSetting(const trading::AutoTradeModel& settings, unsigned index);
std::string Evaluation_SetVar(const std::vector<std::int32_t>& values, unsigned index);
// Appends (parameter name, value with 0 decimals) per parameter; false out of range or without
// a description.
bool Evaluation_GetOutputTexts(std::vector<std::pair<std::string, std::string>>& out, unsigned index);
// 1 same strategy name, 0 another, -1 out of range.
int Evaluation_NameEquals(const std::string& name, unsigned index);
// Starts every runner whose model's trade mode is not 7.
void Evaluation_StartAll(const std::string& startTime, const std::string& endTime, int initCapital,
                         bool klineMode);
// Starts the runner at the index (a runner of trade mode 1 only); false when it did not start.
bool Evaluation_StartOnePolicy(const std::string& startTime, const std::string& endTime, int initCapital,
                               bool klineMode, unsigned index);
// Stops every runner and waits for its thread to end.
void Evaluation_StopAll();
bool Evaluation_IsAllIdle();
// Sums of every runner's progress; `text` "正在评测 <day> 的数据" for a tick day file in work.
void Evaluation_GetProgress(int& done, int& total, std::wstring& text);
// The model's description and, when its run has ended, its trades.
ModalInfo& Evaluation_GetModalInfo(ModalInfo& out, unsigned index);
bool Evaluation_DeleteModal(unsigned index);
// Stops every runner, waits for the threads and destroys the runners.
void Evaluation_Release();
// The runner at the index, null out of range.
RunModalClass* Evaluation_GetModal(unsigned index);
