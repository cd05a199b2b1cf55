#pragma once

// The exports of Panekit.so, the shared dialogs module every program loads by path from its
// program folder and binds by name (terminal/quotes/panekit_call.h). The module and all its
// callers are built by one compiler against one libstdc++, so standard strings and containers
// cross the boundary: by address they stay the caller's, by value the module owns them.

#include <string>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "refdata/reference_records.h"
#include "terminal/quotes/contract_text.h"

// The contract picker's result: the chosen entry's name, then its code.
using ContractChoice = ContractCodeName;

#define PANEKIT_EXPORT __attribute__((visibility("default")))

extern "C" {

// The contract picker on copies of the catalogue's goods map, product list and contract map,
// remembering picks in the caller's SelectedContract.json (full path). 1 confirmed (the choice
// written), 2 cancelled, -1 the dialog could not be made; `choice` changes only on 1.
PANEKIT_EXPORT int ShowDlg(ContractChoice* choice, const GoodsMap* goods, const ExchangeProductList* products,
                           const ProductKindMap* contracts, std::string settingsPath);

// The browser of a user's saved evaluation records, modal; returns when it closes.
PANEKIT_EXPORT void ShowEvaluationDlg(std::string userId);

// The strategy picker on a copy of the formula catalogue's groups; end codes as ShowDlg, the
// chosen display name written only on 1.
PANEKIT_EXPORT int ShowSelectIndexDlg(std::string* result, const std::vector<FormulaCategory>* groups);
}

using ShowDlgFn = decltype(&ShowDlg);
using ShowEvaluationDlgFn = decltype(&ShowEvaluationDlg);
using ShowSelectIndexDlgFn = decltype(&ShowSelectIndexDlg);
