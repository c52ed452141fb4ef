// rillmere: the screen saver.
#include <string>
#include <vector>

#include "screensaver/app/Entry.h"

int main(int argc, char** argv) {
    return screensaver::runEntry(std::vector<std::string>(argv + 1, argv + argc));
}
