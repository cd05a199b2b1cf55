#pragma once

#include <string>
#include <vector>

// Starting the suite's side programs. A side program gets one argument, "%s|%s|%d|%s|%d" (user
// id, MQTT server host and port, data server host and port), optionally followed by "|" and an
// extra text (a script to open); with an extra text every blank of the argument is written as
// "&&&". Programs are started by posix_spawn, never through a shell.

// Values like those of the shell's open verb: above 32 when the program was started.
inline constexpr int kStartedProgram = 42;
inline constexpr int kProgramNotFound = 2;
inline constexpr int kProgramAccessDenied = 5;
inline constexpr int kProgramBadFormat = 11;
inline constexpr int kProgramStartFailed = 31;

// Starts program folder + `programFileName` with the argument for `userId` (and `extra`), logs
// the start and answers the start value.
int File_OpenProgram(const std::string& programFileName, const std::string& userId, const std::string& extra);

// Starts program folder + `programFileName` with `parameters` (split at blanks); when it does not
// start, shows `message` and answers false.
bool Sys_OpenProgramOrTell(const std::string& programFileName, const std::string& parameters,
                           const std::string& message);

// The fields of a side program's argument.
struct SideProgramArgs {
    std::string userId;
    std::string mqttIp;
    std::string mqttPort;
    std::string dataIp;
    std::string dataPort;
    std::string extra; // with every "&&&" turned back into a blank
};

// Splits a received argument; false (with a log line) when it has fewer than five fields, a user
// id that cannot name a folder, a port that is not a number or a host with control characters.
bool File_SplitSideProgramArgs(const std::string& argument, SideProgramArgs& out);

// What a side program does with its argument: splits it, registers the user with
// `programVersion` and takes the caller's MQTT and data servers (by the "192" rule).
bool File_AcceptSideProgramArgs(const std::string& argument, const std::string& programVersion,
                                SideProgramArgs& out);

// The first argument after the program path (GBK), empty without one; logged.
std::string File_GetCommandVar();
// The market edition of the shared settings for a side program's argument: 1 for a user of the
// foreign markets (an id starting "K" or "F"), 0 for "A", "M" and every other id.
int File_MarketEditionOfArgument(const std::string& argument);

// The program's command line as main() received it (the program path first); main() registers it.
void Sys_SetCommandLineArgs(int argc, const char* const* argv);
// The registered command line as wide texts; false when none was registered.
bool Sys_GetCommandLineArgs(std::vector<std::wstring>& out);
