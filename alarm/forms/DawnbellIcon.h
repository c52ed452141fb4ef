// The program's 32 x 32 icon, a bell drawn at start-up, used by the main window and the
// notification area alike.
#pragma once

#include <QIcon>

namespace dawnbell {

QIcon dawnbellIcon();

}  // namespace dawnbell
