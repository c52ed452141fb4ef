/*
 * Checks the operations behind the list editor: moving selected entries, removing them, numbering
 * lines, and reading the file limit and the file filter. They work on a plain string list and one
 * selection flag per entry, so no window is needed. Most tests build a small list, run one
 * operation and compare both the order and the selection. A random test compares the Top and
 * Bottom moves with a reference that moves one entry at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "source/editor/ListEdit.h"

using namespace source;

namespace {

// A list "e0".."e<n-1>" with the given 0-based lines selected.
struct Fixture {
    coms::StringList list;
    ListBoxState box;
    Fixture(size_t n, std::initializer_list<size_t> selected) {
        for (size_t i = 0; i < n; ++i) list.append("e" + std::to_string(i));
        // The box points at the list member beside it, so a copied Fixture would still refer to
        // the original's list.
        box.list = &list;
        box.selected.assign(n, false);
        for (size_t s : selected) box.selected[s] = true;
    }
    std::vector<std::string> order() const { return list.entries(); }
};

TEST(ListEdit, UpPacksSelectionTowardsTheTopThenStops) {
    Fixture f(10, {2, 4});  // the third and fifth lines
    moveUp(f.box);
    EXPECT_EQ(f.box.selection(), (std::vector<size_t>{1, 3}));
    moveUp(f.box);
    EXPECT_EQ(f.box.selection(), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(f.list.entry(0), "e2");
    EXPECT_EQ(f.list.entry(2), "e4");
    EXPECT_EQ(f.list.entry(1), "e0");
    // The top entry is packed and stays; the second still has room and closes up.
    moveUp(f.box);
    EXPECT_EQ(f.box.selection(), (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(moveUp(f.box).any()) << "a packed selection no longer moves";
    EXPECT_EQ(f.order(), (std::vector<std::string>{"e2", "e4", "e0", "e1", "e3", "e5", "e6", "e7", "e8", "e9"}));
}

TEST(ListEdit, TopBottomAndDownRespectTheirLimits) {
    Fixture top(6, {0, 3, 5});
    moveTop(top.box);
    EXPECT_EQ(top.order(), (std::vector<std::string>{"e0", "e3", "e5", "e1", "e2", "e4"}));
    EXPECT_EQ(top.box.selection(), (std::vector<size_t>{0, 1, 2}));

    Fixture bottom(6, {0, 2, 5});
    Redrawn lines = moveBottom(bottom.box);
    EXPECT_EQ(bottom.order(), (std::vector<std::string>{"e1", "e3", "e4", "e0", "e2", "e5"}));
    EXPECT_EQ(bottom.box.selection(), (std::vector<size_t>{3, 4, 5}));
    EXPECT_EQ(lines.first, 0u);
    EXPECT_EQ(lines.last, 4u) << "the last line already stood in place and was not redrawn";

    Fixture down(5, {3, 4});
    EXPECT_FALSE(moveDown(down.box).any()) << "entries packed at the bottom stay";
    Fixture gap(5, {1, 4});
    moveDown(gap.box);
    EXPECT_EQ(gap.order(), (std::vector<std::string>{"e0", "e2", "e1", "e3", "e4"}));
    EXPECT_EQ(gap.box.selection(), (std::vector<size_t>{2, 4}));
}

// Top and Bottom as the rule tells them: one entry moved at a time, each move redrawing the
// lines it crosses, clearing their selection and selecting the line it lands on.
Redrawn bySingleMoves(ListBoxState& box, bool top) {
    Redrawn redrawn;
    // Positions are taken before anything moves. They stay valid because each move shifts only
    // lines between its start and its target, and the entries still to be moved lie outside that
    // range.
    std::vector<size_t> lines = box.selection();
    size_t n = box.list->count(), s = lines.size();
    auto moveOne = [&](size_t from, size_t to) {
        if (from == to) return;
        box.list->move(from, to);
        for (size_t i = std::min(from, to); i <= std::max(from, to); ++i) box.selected[i] = false;
        box.selected[to] = true;
        redrawn.add(std::min(from, to), std::max(from, to));
    };
    if (top)
        for (size_t i = 0; i < s; ++i) moveOne(lines[i], i);
    else
        for (size_t k = s; k-- > 0;) moveOne(lines[k], k + n - s);
    return redrawn;
}

TEST(ListEdit, TopAndBottomEndAsTheirSingleMovesWould) {
    // The fixed seed gives the same lists on each run, so a failing round can be repeated.
    std::mt19937 random(15);
    for (int round = 0; round < 2000; ++round) {
        // Lists have 1 to 12 lines, each selected with a chance of about one in three, so empty
        // and full selections can occur too.
        size_t n = 1 + random() % 12;
        Fixture fast(n, {}), slow(n, {});
        for (size_t i = 0; i < n; ++i) fast.box.selected[i] = slow.box.selected[i] = random() % 3 == 0;
        bool top = round % 2 == 0;
        SCOPED_TRACE(::testing::Message() << (top ? "Top" : "Bottom") << " round " << round);
        Redrawn expected = bySingleMoves(slow.box, top);
        Redrawn lines = top ? moveTop(fast.box) : moveBottom(fast.box);
        ASSERT_EQ(fast.order(), slow.order());
        ASSERT_EQ(fast.box.selected, slow.box.selected);
        ASSERT_EQ(lines.any(), expected.any());
        // The line range is compared only when something was redrawn; without a move only any()
        // has to agree.
        if (expected.any()) {
            ASSERT_EQ(lines.first, expected.first);
            ASSERT_EQ(lines.last, expected.last);
        }
    }
}

TEST(ListEdit, RemoveKeepsTheOthersInOrder) {
    Fixture f(10, {1, 6});  // the second and seventh lines
    // The result is 1 here, the first removed line; with nothing selected it is the entry count, 3
    // in the case below.
    size_t scroll = removeSelected(f.box);
    EXPECT_EQ(f.order(), (std::vector<std::string>{"e0", "e2", "e3", "e4", "e5", "e7", "e8", "e9"}));
    EXPECT_EQ(scroll, 1u);
    EXPECT_EQ(numberedLine(7, f.list.entry(7)), "  8  e9");
    Fixture none(3, {});
    EXPECT_EQ(removeSelected(none.box), 3u);
    EXPECT_EQ(none.list.count(), 3u);
}

TEST(ListEdit, MaximumFilesReadsEightCharactersAndClamps) {
    // Text without a usable number gives the lower limit 1, larger numbers stop at 9999, and
    // reading ends at a line break, so "42\r\n7" gives 42.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"25", 25},         {"0", 1},        {"-7", 1},       {"", 1},
        {"abc", 1},         {"9999", 9999},  {"10000", 9999}, {"000000012", 1},  // the ninth character is never read
        {"12345678", 9999}, {"42\r\n7", 42},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMaxFiles(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ListEdit, FileFilterRunsExtensionsTogether) {
    FileFilter music = fileFilter(".mp3", "", "");
    EXPECT_EQ(music.description, ".mp3");
    EXPECT_EQ(music.pattern, "*.mp3;");
    // Extensions are joined without a separator in the description, each gets its own "*" and ";"
    // in the pattern, and the empty third one adds nothing.
    FileFilter pictures = fileFilter(".jpg", ".bmp", "");
    EXPECT_EQ(pictures.description, ".jpg.bmp");
    EXPECT_EQ(pictures.pattern, "*.jpg;*.bmp;");
    EXPECT_EQ(numberedLine(0, "C:/a"), "  1  C:/a");
    // Numbers are padded to three places, but a longer one is shown in full.
    EXPECT_EQ(numberedLine(999, "x"), "1000  x");
}

}  // namespace
