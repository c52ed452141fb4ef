// Connects the windows to the pieces beside them: usage pings over the network, the clock
// check against the time service, and the tag reader.
#pragma once

#include "alarm/forms/AlarmServices.h"

namespace dawnbell {

void wireProgramHooks(AlarmServices& services);

}  // namespace dawnbell
