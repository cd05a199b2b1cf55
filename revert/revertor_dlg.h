#pragma once

#include <string>
#include <vector>

#include "revert/suite_programs.h"

// The roll-back program: the whole roll-back runs while its dialog initialises and the dialog
// ends before it would show, so the user sees message boxes only.
class CRevertorDlg {
public:
    explicit CRevertorDlg(std::string currentVersion);

    // The roll-back; 0, the dialog's end code.
    int DoModal();

private:
    void OnInitDialog();
    // Closes the suite, restores `archive` and starts the terminal again.
    void RollBackTo(const std::string& archive, const std::string& version);

    std::string currentVersion_;
    std::string programFolder_;
    std::vector<SuiteProgram> closeList_;
    std::vector<std::string> backupList_;
    std::string restartPath_;
};

// Starts the program file `path` with `parameters` (split at blanks); when it does not start,
// shows `failureMessage` (GBK, when not empty) and answers false.
bool Revertor_RunProgram(const std::string& path, const std::string& parameters, const std::string& failureMessage);

class CRevertorApp {
public:
    // Reads the registered command line: the program path, "-R" and the current version (empty
    // when the second argument is not exactly "-R"). False with fewer than three arguments: then
    // nothing at all happens.
    bool ReadCommandLine();
    // Runs the roll-back. Always false: the program then ends.
    bool InitInstance();

private:
    std::string currentVersion_;
};
