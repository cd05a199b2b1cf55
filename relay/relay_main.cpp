// Runrelay: runs one command line and relays its standard output to the starter as records
// over an inherited pipe descriptor ("-h <fd> words...").
#include <string>
#include <vector>

#include "relay/relay.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return relay::Relay_Run(relay::Relay_ParseArguments(args));
}
