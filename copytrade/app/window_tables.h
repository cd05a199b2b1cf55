#pragma once

// The tables the copy-trading window shows, row 0 the header and every data row as wide as it
// (GBK texts): the records pane's run report, received fills and copy orders, and the lists
// pane's strategy runs, orders, conditional orders, positions and trades of one account.

#include <string>
#include <vector>

#include "copytrade/copy_records.h"

using WindowTable = std::vector<std::vector<std::string>>;

// The direction text of a copied fill or copy order.
const char* Copy_DirectionText(int direction);
// The state of a copy order as the records pane shows it: "已发送", "未成交", "已成交", "已撤单",
// or "已拒绝" followed by ":" and the reason.
std::string Copy_StateText(const CopyTradeRecord& copy);

// "运行情况", "账号成交纪录"; any other label the copy records.
void Copy_BuildRecordsTable(const std::string& label, WindowTable& table);

// "模型运行", "委托单", "条件单", "持仓明细", "成交记录" of the account `key` (the server-fed tabs
// ask with the platform user for an empty key); any other label gives an empty table.
void Copy_BuildListsTable(const std::string& label, const std::string& key, WindowTable& table);

// The run texts of a strategy run's cycle unit (seconds) and mode.
std::string Copy_CycleText(int count, int unitSeconds);
const char* Copy_RunModeText(int mode);
