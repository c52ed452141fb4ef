// The list dialog on a 100,000-entry list, as the user meets it: opening it (built, shown and
// painted), "Bottom" on the first line, "Remove" of two lines and of every tenth line, each
// through the dialog's own buttons and checked for having done the whole change. Beside them
// in the same run: the dialog over an empty list (the floor for opening) and the section
// list's own move and removal of the same entries (the floor for the buttons). The launcher's
// OK, which saves such a list, runs beside writing the same bytes to a file and flushing it once.
//
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "source/config.h"
#include "source/dialogs/ListDialog.h"
#include "source/dialogs/SettingsLauncher.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr size_t kEntries = 100000;

void fill(coms::StringList& list, size_t n) {
    list.clear();
    for (size_t i = 0; i < n; ++i) list.append("/home/user/Pictures/holiday/picture" + std::to_string(i) + ".jpg");
}

void showAndPaint(QWidget& widget) {
    widget.show();
    QApplication::processEvents();
}

void selectOnly(QListView* box, std::initializer_list<int> rows) {
    box->selectionModel()->clearSelection();
    for (int row : rows) box->selectionModel()->select(box->model()->index(row, 0), QItemSelectionModel::Select);
}

void BM_OpenListDialog(benchmark::State& state) {
    source::configfilelist section;
    fill(section.files, static_cast<size_t>(state.range(0)));
    QString last;
    for (auto _ : state) {
        source::ListDialog dialog(section, "Picture list", last, nullptr);
        showAndPaint(dialog);
        if (static_cast<size_t>(dialog.fileList()->model()->rowCount()) != section.files.count()) {
            state.SkipWithError("the list box does not show every entry");
            break;
        }
        state.PauseTiming();  // closing is not opening
        dialog.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenListDialog)->Arg(0)->Arg(kEntries)->Unit(benchmark::kMillisecond);

// Times one button press and the repaint after it. Before each press `prepare` selects the
// lines (untimed); after it `done` checks the whole change was made, else the run stops.
void timeButton(benchmark::State& state, const char* button, const std::function<void(source::ListDialog&)>& prepare,
                const std::function<bool(source::ListDialog&)>& done, const char* failure) {
    source::configfilelist section;
    fill(section.files, kEntries);
    QString last;
    source::ListDialog dialog(section, "Picture list", last, nullptr);
    showAndPaint(dialog);
    for (auto _ : state) {
        state.PauseTiming();
        prepare(dialog);
        state.ResumeTiming();
        QTest::mouseClick(dialog.button(button), Qt::LeftButton);
        QApplication::processEvents();
        state.PauseTiming();
        bool whole = done(dialog);
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError(failure);
            break;
        }
    }
}

void BM_BottomOnTheFirstLine(benchmark::State& state) {
    std::string moved;
    timeButton(
        state, "Bottom",
        [&](source::ListDialog& dialog) {
            selectOnly(dialog.fileList(), {0});
            moved = dialog.fileList()->model()->index(0, 0).data().toString().toStdString().substr(5);
        },
        [&](source::ListDialog& dialog) {
            QModelIndex bottom = dialog.fileList()->model()->index(static_cast<int>(kEntries) - 1, 0);
            return dialog.fileList()->model()->rowCount() == static_cast<int>(kEntries) &&
                   bottom.data().toString().toStdString() == source::numberedLine(kEntries - 1, moved) &&
                   dialog.fileList()->selectionModel()->isSelected(bottom);
        },
        "the first entry did not reach the bottom");
}
BENCHMARK(BM_BottomOnTheFirstLine)->Unit(benchmark::kMillisecond);

void BM_RemoveTwoLines(benchmark::State& state) {
    int rows = 0;
    QString third;
    timeButton(
        state, "Remove",
        [&](source::ListDialog& dialog) {
            rows = dialog.fileList()->model()->rowCount();
            third = dialog.fileList()->model()->index(2, 0).data().toString().mid(5);
            selectOnly(dialog.fileList(), {1, rows / 2});
        },
        [&](source::ListDialog& dialog) {
            return dialog.fileList()->model()->rowCount() == rows - 2 &&
                   dialog.fileList()->model()->index(1, 0).data().toString() == "  2  " + third;
        },
        "the two lines were not removed");
}
BENCHMARK(BM_RemoveTwoLines)->Unit(benchmark::kMillisecond);

// A large selection: every tenth line goes at once (five presses, from 100,000 lines down).
void BM_RemoveEveryTenthLine(benchmark::State& state) {
    int rows = 0, selected = 0;
    timeButton(
        state, "Remove",
        [&](source::ListDialog& dialog) {
            QItemSelection every;
            QAbstractItemModel* model = dialog.fileList()->model();
            rows = model->rowCount();
            selected = 0;
            for (int row = 0; row < rows; row += 10, ++selected)
                every.select(model->index(row, 0), model->index(row, 0));
            dialog.fileList()->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
        },
        [&](source::ListDialog& dialog) { return dialog.fileList()->model()->rowCount() == rows - selected; },
        "the selected lines were not removed");
}
BENCHMARK(BM_RemoveEveryTenthLine)->Iterations(5)->Unit(benchmark::kMillisecond);

// Floor for the buttons: the list's own move of the first entry to the bottom and removal of two.
void BM_FloorListMoveAndRemove(benchmark::State& state) {
    coms::StringList list;
    fill(list, kEntries);
    for (auto _ : state) {
        list.move(0, list.count() - 1);
        list.remove(list.count() / 2);
        list.remove(1);
        list.append("/home/user/Pictures/a.jpg");
        list.append("/home/user/Pictures/b.jpg");
        benchmark::DoNotOptimize(list.entry(0).data());
    }
}
BENCHMARK(BM_FloorListMoveAndRemove)->Unit(benchmark::kMillisecond);

// The bench's own folder, removed when the program ends; the launcher saves its settings there.
const std::string& benchFolder() {
    static const testsupport::TempFolder folder{testsupport::Redirect::None};
    return folder.path();
}

// The launcher over the long list, ended with OK: it closes and saves the settings file.
void BM_LauncherOkSavesTheLongList(benchmark::State& state) {
    std::filesystem::current_path(benchFolder());
    source::config settings;
    fill(settings.pictures().files, kEntries);
    size_t expected = settings.saveSections().size();
    for (auto _ : state) {
        QTimer::singleShot(0, [] {
            if (auto* launcher = qobject_cast<source::SettingsLauncher*>(QApplication::activeModalWidget()))
                QTest::mouseClick(launcher->button("OK"), Qt::LeftButton);
        });
        int result = source::runSettingsDialog(settings, 0, {});
        state.PauseTiming();
        bool done = result == 1 && std::filesystem::file_size("Rillmere.ini") == expected;
        std::filesystem::remove("Rillmere.ini");
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the settings file was not written whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(expected * state.iterations()));
}
BENCHMARK(BM_LauncherOkSavesTheLongList)->Unit(benchmark::kMillisecond);

// Floor for saving: the same bytes written to a file and flushed to disk once.
void BM_FloorWriteTheSameBytes(benchmark::State& state) {
    source::config settings;
    fill(settings.pictures().files, kEntries);
    std::vector<uint8_t> bytes = settings.saveSections();
    std::string path = benchFolder() + "/plain.bin";
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                  fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) {
            state.SkipWithError("the floor's file could not be written");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_FloorWriteTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
