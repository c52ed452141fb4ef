#include "alarm/forms/ProgramHooks.h"

namespace dawnbell {

void wireProgramHooks(AlarmServices& services) {
    (void)services;
}

}  // namespace dawnbell
