// The terminal's writer in a process of its own: event_writer <program folder> <user> <rows> [level]
// writes the rows "row 0" ... (level 2 unless given) through Event_AddMessage, one after the
// other, and closes the store.

#include <cstdlib>
#include <string>

#include "foundation/event_records.h"
#include "platform/program_dir.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const int level = argc == 5 ? std::atoi(argv[4]) : 2;
    platform::SetProgramDirForTesting(argv[1]);
    if (Event_InitMessageDb(argv[2]) != 1) return 3;
    const int rows = std::atoi(argv[3]);
    for (int i = 0; i < rows; ++i)
        if (Event_AddMessage("交易事件", "row " + std::to_string(i), "", level) != 1) return 4;
    Event_CloseMessageDb();
    return 0;
}
