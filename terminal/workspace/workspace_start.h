#pragma once

// What the terminal's main window does with the container at start: the chart menu's pickers,
// the colours of the kept scheme, the user's selection and pages.

class CZEPWnd;

// The contract picker and the strategy manager behind the charts' menus.
void Workspace_InstallDialogHooks();
// The scheme kept in schemeType.ini applied, the user's selection read, and the user's pages
// opened; a first start (no page list yet) gets a page of the first market's quotes beside two
// charts of its contracts.
void Workspace_Open(CZEPWnd& container);
