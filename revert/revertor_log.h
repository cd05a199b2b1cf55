#pragma once

#include <string>
#include <string_view>

// The roll-back's log, system/error/Revertor.log of the program folder (GBK lines). The file is
// opened for each line; without the folder the line is lost.
void Revertor_WriteLog(std::string_view text);
