// The list editor's rules, apart from any window: numbered lines, the four move commands,
// removal, the "Maximum files to play" reading and the open-file filter.
//
// A list box is modelled as the StringList it shows plus one selection flag per line. Moving
// one entry from p to q shifts the entries between by one place; every line from p to q is
// redrawn, which clears its selection, and the line at q is selected. Up and Down are built
// from such single moves; Top and Bottom end exactly as their runs of single moves would, in
// one pass over the list, so a selection keeps its shape as the dialog shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "coms/config/StringList.h"

namespace source {

struct ListBoxState {
    coms::StringList* list = nullptr;
    std::vector<bool> selected;  // one flag per entry of *list

    std::vector<size_t> selection() const;  // selected line indices, ascending
};

// Lines changed by a command: [first, last] were redrawn; none when first > last.
struct Redrawn {
    size_t first = 1, last = 0;
    bool any() const { return first <= last; }
    void add(size_t a, size_t b);
};

// "%3d  %s": the 1-based position right-aligned in three characters, two blanks, the path.
std::string numberedLine(size_t index, std::string_view path);

Redrawn moveTop(ListBoxState& box);
Redrawn moveUp(ListBoxState& box);
Redrawn moveDown(ListBoxState& box);
Redrawn moveBottom(ListBoxState& box);
// "Bottom" on the selection, then the selected entries go. Answers the line to scroll to
// (the first formerly selected position), or the list size when nothing was selected.
size_t removeSelected(ListBoxState& box);

// "Maximum files to play": the first line of the text, at most 8 characters, read as a
// decimal number; 0 or less gives 1, more than 9,999 gives 9,999, no digits gives 1.
int parseMaxFiles(std::string_view text);

// The open-file dialog's one filter: description "%s%s%s" of the extensions run together,
// pattern "*%s;" for each non-empty one.
struct FileFilter {
    std::string description;
    std::string pattern;
};
FileFilter fileFilter(std::string_view first, std::string_view second, std::string_view third);

}  // namespace source
