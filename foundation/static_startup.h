#pragma once

#include <array>
#include <functional>

// Global defaults and the first two steps of a program's start-up.
//
// Every default below is a constant, built into the program file: complete before main and
// before any static initialiser of any translation unit runs, so no link order can leave one
// empty. The other globals of the foundation (the order-sound list of order_sound.h, the caches
// of the file layer, the sysset map, the catalogue's containers) are built on their first use,
// which makes them order-proof too; none of them reads a settings file.
//
// A program's own start-up then runs, in this order: its application object; the crash handler
// (Crash_InstallHandler, crash_handler.h); its log files (File_CreateLogFile); UI_FileSettingInit;
// UI_NeedToUpdateFile.

// The update program the main window's update step starts.
inline constexpr const char* kUpdaterProgramName = "Updater";

// The side programs the update step handles, in this order.
inline constexpr std::array<const wchar_t*, 6> kUpdateStepPrograms = {
    L"Updater", L"Notehub", L"Updater_Sp", L"Notehub_Sp", L"Revertor", L"Revertor_Sp"};

// The columns of the bank-futures transfer records.
inline constexpr std::array<const wchar_t*, 8> kBankTransferColumns = {
    L"流水号", L"银行代码", L"银行简称", L"操作时间", L"操作类别", L"金额", L"处理状态", L"处理结果"};

// The settings start-up: logs its start, reads config/config.ini into the server table
// (File_Init), forgets the sysset.json values (File_InitSysSet), sets the market edition (the
// terminal's is 1, foreign markets; a side program passes its caller's) and fills the request
// paths for it.
void UI_FileSettingInit(int marketEdition = 1);

// Removal of stale cached files, right after UI_FileSettingInit. Empties the history cache
// folders hisdata/d, f, h, m, q, s, w and y (their files; sub-folders stay), keeps the update
// times of update/FileUpdateTime.json ({"data":[{"page":..,"update":..}]}), runs
// `fetchUpdateTimeList` (the terminal passes Data_GetUpdateTimeList, which downloads the server's
// list over that file), and for every page whose new time sorts after its old one (byte order; a
// page new to the list has the empty old time) logs and deletes the files cached from it:
//   RecGoods.ashx       update/Instrument.json
//   RecWorkList.ashx    update/holiday.json
//   RecContractDay.ashx update/OneYearGoods.json and the main-contract files in update/code/
//   Domainlist.ashx     update/ServerData.json
// A list that is missing or not JSON counts as empty: without an old list every cached file goes,
// without a new one nothing does. The reference-data start-up fetches deleted files again.
void UI_NeedToUpdateFile(const std::function<void()>& fetchUpdateTimeList);
