#pragma once

// An unattended run without a display. With ZEPHDESK_SCREENSHOT_DIR set, the terminal saves a
// PNG of its main window into that folder every ZEPHDESK_SCREENSHOT_EVERY seconds (default 10)
// and, ZEPHDESK_RUN_SECONDS (default 60) after the main window appeared, a last one, then
// closes the main window by its close box, so the run ends as a user's close does. A login
// that has not led to the main window within ZEPHDESK_LOGIN_SECONDS (default 120) is
// photographed ("login.png") and cancelled. Each saved file's path is printed on stdout.

// Starts the watch when the variable is set; call once the toolkit's application exists.
void HeadlessRun_Install();
