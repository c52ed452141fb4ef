// Building a play list in "pick from all files randomly" mode over 100,000 files, spread over
// 50 folders or in one, timed beside `ls -f` over the same folders in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "coms/random/random.h"
#include "source/configfilelist.h"
#include "tests/support/TempFolder.h"

// Both benchmarks get their folders from treeOf, which creates a layout on first request and keeps
// it in trees, so the play list builder and ls read the same files. The state is global because
// benchmark functions receive no other context: main has to set benchRoot before the benchmarks
// run, and its temporary folder has to outlive them.
extern char** environ;

namespace {

constexpr int kFiles = 100000;

// The folders of one layout, made once per run and removed at the end.
struct Tree {
    std::string root;
    std::vector<std::string> folders;
};

std::string benchRoot;
std::map<int, Tree> trees;

// Called ahead of the timed loops, so creating the files is not measured. The returned reference
// stays valid when another layout is added, since std::map does not move its elements.
const Tree& treeOf(int folderCount) {
    auto found = trees.find(folderCount);
    if (found != trees.end()) return found->second;
    Tree& tree = trees[folderCount];
    tree.root = benchRoot + "/" + std::to_string(folderCount);
    mkdir(tree.root.c_str(), 0755);
    for (int f = 0; f < folderCount; ++f) {
        tree.folders.push_back(tree.root + "/folder" + std::to_string(f));
        mkdir(tree.folders.back().c_str(), 0755);
    }
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/song%06d.mp3", i);
        // The remainder deals the files out evenly: with 50 folders, file 73 goes to folder23 and
        // each folder is dealt 2,000; with one folder, all go to folder0.
        int fd = open((tree.folders[static_cast<size_t>(i % folderCount)] + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    return tree;
}

void BM_BuildPlayListAllFiles(benchmark::State& state) {
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    source::configfilelist list;
    list.setExtensions(".mp3", nullptr, nullptr);
    list.maxFiles = source::configfilelist::kMaxFilesLimit;
    for (const std::string& folder : tree.folders) list.directories.append(folder);
    coms::seedRandom(1);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string playList = list.buildPlayList();
        bytes = playList.size();
        benchmark::DoNotOptimize(playList.data());
    }
    state.counters["list_bytes"] = static_cast<double>(bytes);
}

void BM_LsF(benchmark::State& state) {
    const Tree& tree = treeOf(static_cast<int>(state.range(0)));
    // These pointers borrow the strings held by the tree, which must stay unchanged until the last
    // spawn.
    std::vector<char*> argv{const_cast<char*>("ls"), const_cast<char*>("-f")};
    for (const std::string& folder : tree.folders) argv.push_back(const_cast<char*>(folder.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "ls", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ls cannot be started");
            break;
        }
        int status = 0;
        // Waiting inside the loop makes an iteration cover the whole run of ls, not just its
        // start.
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_BuildPlayListAllFiles)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed because ls works in a child process, whose CPU time the benchmark's default
// clock would miss.
BENCHMARK(BM_LsF)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const testsupport::TempFolder root{testsupport::Redirect::None};
    benchRoot = root.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
