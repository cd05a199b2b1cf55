#pragma once

#include <string>

// The start-up update check: program files that the updater left as ".updater" copies are put
// in place, the edition's update description is fetched from the business server and, when its
// version differs from the installed one, the updater is started with "-n".

// -1 when the updater was started (the terminal ends for it), -2 when the description names no
// version, 0 otherwise (the terminal goes on; also when the updater could not be started).
int UpdateCheck_Run();

// The path of the edition's update description on the business server, by the developer
// switches OpenDeveloperVersion and OpenTestUpdate.
std::string UpdateCheck_ServerPath();
