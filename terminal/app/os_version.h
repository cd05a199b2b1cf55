#pragma once

#include <string>

// The operating-system description of the first log line: the distribution's name, the kernel
// release and the word size, e.g. "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit".
// False, with an empty text, when the system cannot be asked.
bool Sys_GetOsVersionText(std::string& out);
