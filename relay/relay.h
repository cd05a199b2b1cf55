#pragma once

#include <string>
#include <vector>

namespace relay {

// What a command line of the relay asks for.
struct RelayRequest {
    bool run = false;    // false: an argument is missing, nothing is run
    int handle = 0;      // descriptor the records go to; 0: none, the output is discarded
    std::string command; // the text the command processor runs
};

// `args` are the relay's arguments without the program name: "-h" (any case), the handle and
// the command's words, or the words alone.
RelayRequest Relay_ParseArguments(const std::vector<std::string>& args);

// Every word quoted as one word and followed by one blank.
std::string Relay_CommandText(const std::vector<std::string>& words);

// Runs the request and relays the output; the exit code of the relay: the command
// processor's, 1 when it cannot be started, 0 when nothing was to run.
int Relay_Run(const RelayRequest& request);

} // namespace relay
