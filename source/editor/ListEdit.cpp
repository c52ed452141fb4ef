/*
 * Holds the list dialog's logic apart from its widgets: commands that move or remove selected
 * lines, and helpers for line text, the maximum and the file filter. Each move changes the list
 * and the selection flags together and answers the range to redraw, empty when nothing moved.
 */
#include "source/editor/ListEdit.h"

#include <algorithm>
#include <cstdio>

namespace source {

// Lines come out in ascending order, which the move commands rely on.
std::vector<size_t> ListBoxState::selection() const {
    std::vector<size_t> lines;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) lines.push_back(i);
    return lines;
}

// Grows one range to cover both, including untouched lines between them.
void Redrawn::add(size_t a, size_t b) {
    if (!any()) {
        first = a;
        last = b;
    } else {
        first = std::min(first, a);
        last = std::max(last, b);
    }
}

std::string numberedLine(size_t index, std::string_view path) {
    char number[16];
    std::snprintf(number, sizeof number, "%3zu  ", index + 1);
    return number + std::string(path);
}

namespace {

void moveOne(ListBoxState& box, size_t from, size_t to, Redrawn& redrawn) {
    if (from == to) return;
    box.list->move(from, to);
    size_t low = std::min(from, to), high = std::max(from, to);
    for (size_t i = low; i <= high; ++i) box.selected[i] = false;
    box.selected[to] = true;
    redrawn.add(low, high);
}

}  // namespace

// Top and Bottom, told as single moves, come to one regrouping: the selected lines already
// packed at their end stay, every other selected line moves, the lines between the first that
// moves and the last target are redrawn, and only the packed selection is left selected. The
// regrouping is one pass over the list, so a large selection costs no more than a small one.
Redrawn moveTop(ListBoxState& box) {
    std::vector<size_t> lines = box.selection();
    size_t s = lines.size(), packed = 0;
    while (packed < s && lines[packed] == packed) ++packed;
    if (packed == s) return {};
    box.list->gather(box.selected, false);
    std::fill(box.selected.begin(), box.selected.end(), false);
    std::fill(box.selected.begin(), box.selected.begin() + static_cast<ptrdiff_t>(s), true);
    return {packed, lines.back()};
}

Redrawn moveUp(ListBoxState& box) {
    Redrawn redrawn;
    std::vector<size_t> lines = box.selection();
    // A line moves only if there is room above it: of 0, 1 and 3, only 3 moves. Going upwards from
    // the first lets a block move intact, each line entering the place just vacated.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] > i) moveOne(box, lines[i], lines[i] - 1, redrawn);
    return redrawn;
}

Redrawn moveDown(ListBoxState& box) {
    Redrawn redrawn;
    std::vector<size_t> lines = box.selection();
    size_t n = box.list->count(), s = lines.size();
    // Runs from the last line so that blocks stay intact. k + n - s is the lowest place line k can
    // reach: with 1 and 4 of 5 selected, 4 stays and 1 moves to 2.
    for (size_t k = s; k-- > 0;)
        if (lines[k] < k + n - s) moveOne(box, lines[k], lines[k] + 1, redrawn);
    return redrawn;
}

Redrawn moveBottom(ListBoxState& box) {
    std::vector<size_t> lines = box.selection();
    size_t n = box.list->count(), s = lines.size(), moving = s;
    while (moving > 0 && lines[moving - 1] == moving - 1 + n - s) --moving;
    if (moving == 0) return {};
    box.list->gather(box.selected, true);
    std::fill(box.selected.begin(), box.selected.end(), false);
    std::fill(box.selected.end() - static_cast<ptrdiff_t>(s), box.selected.end(), true);
    return {lines.front(), moving - 1 + n - s};
}

size_t removeSelected(ListBoxState& box) {
    std::vector<size_t> lines = box.selection();
    if (lines.empty()) return box.list->count();
    // Once packed at the end, the selected entries can be dropped from the back one by one, with
    // no index shifting.
    moveBottom(box);
    for (size_t k = 0; k < lines.size(); ++k) box.list->remove(box.list->count() - 1);
    box.selected.assign(box.list->count(), false);
    return lines.front();
}

int parseMaxFiles(std::string_view text) {
    text = text.substr(0, text.find_first_of("\r\n"));
    // Eight characters, blanks and sign included, also keep the sum within a long.
    text = text.substr(0, 8);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    // Empty or non-numeric text counts as 0 and becomes 1, as does "-5"; "12abc" gives 12.
    return static_cast<int>(std::clamp(value, 1L, 9999L));
}

// Empty extensions are left out: ".a", "" and ".b" give the description ".a.b" and the pattern
// "*.a;*.b;".
FileFilter fileFilter(std::string_view first, std::string_view second, std::string_view third) {
    FileFilter filter;
    for (std::string_view extension : {first, second, third}) {
        filter.description += extension;
        if (!extension.empty()) filter.pattern += "*" + std::string(extension) + ";";
    }
    return filter;
}

}  // namespace source
