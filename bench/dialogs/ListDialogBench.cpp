// The list dialog on a 100,000-entry list, as the user meets it: opening it (built, shown and
// painted), "Bottom" on the first line and "Remove" of two lines, each through the dialog's own
// buttons and checked for having done the whole change. Beside them in the same run: the dialog
// over an empty list (the floor for opening) and the section list's own move and removal of the
// same entries (the floor for the buttons). The launcher's OK, which saves such a list, runs
// beside writing the same bytes to a file and flushing it once.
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
#include <string>

#include "source/config.h"
#include "source/dialogs/ListDialog.h"
#include "source/dialogs/SettingsLauncher.h"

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

void BM_BottomOnTheFirstLine(benchmark::State& state) {
    source::configfilelist section;
    fill(section.files, kEntries);
    QString last;
    source::ListDialog dialog(section, "Picture list", last, nullptr);
    showAndPaint(dialog);
    QListView* box = dialog.fileList();
    for (auto _ : state) {
        state.PauseTiming();
        selectOnly(box, {0});
        std::string moved = section.files.entry(0);
        state.ResumeTiming();
        QTest::mouseClick(dialog.button("Bottom"), Qt::LeftButton);
        QApplication::processEvents();
        state.PauseTiming();
        bool done = section.files.entry(kEntries - 1) == moved &&
                    box->model()->index(kEntries - 1, 0).data().toString().endsWith(QString::fromStdString(moved)) &&
                    box->selectionModel()->isSelected(box->model()->index(kEntries - 1, 0));
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the first entry did not reach the bottom");
            break;
        }
    }
}
BENCHMARK(BM_BottomOnTheFirstLine)->Unit(benchmark::kMillisecond);

void BM_RemoveTwoLines(benchmark::State& state) {
    source::configfilelist section;
    fill(section.files, kEntries);
    QString last;
    source::ListDialog dialog(section, "Picture list", last, nullptr);
    showAndPaint(dialog);
    QListView* box = dialog.fileList();
    for (auto _ : state) {
        state.PauseTiming();
        int rows = box->model()->rowCount();
        if (rows < 1000) fill(section.files, kEntries);  // never reached in practice
        selectOnly(box, {1, rows / 2});
        std::string after = section.files.entry(2);
        state.ResumeTiming();
        QTest::mouseClick(dialog.button("Remove"), Qt::LeftButton);
        QApplication::processEvents();
        state.PauseTiming();
        bool done = box->model()->rowCount() == rows - 2 && section.files.count() == static_cast<size_t>(rows - 2) &&
                    section.files.entry(1) == after;
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the two lines were not removed");
            break;
        }
    }
}
BENCHMARK(BM_RemoveTwoLines)->Unit(benchmark::kMillisecond);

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

std::string benchFolder() {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "listbench.XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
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
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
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
    std::filesystem::remove_all(benchFolder());
    return 0;
}
