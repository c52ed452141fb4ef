#include "coms/pack/PackTree.h"

#include "coms/pack/PackFormat.h"

namespace coms {

namespace {

struct Frame {
    uint32_t record;    // the folder's own index
    size_t pathLength;  // length of the folder's own path in the shared path text
    uint32_t cursor;    // next entry to visit, 0 when the folder is done
};

std::string describeUnsafeName(uint32_t index, const PackRecord& record) {
    bool terminated = false;
    std::string_view name = pack_format::recordName(record, &terminated);
    std::string text = "entry " + std::to_string(index) + ": ";
    if (!terminated) return text + "name without terminating zero, refused";
    return text + "unsafe name \"" + std::string(name) + "\", refused";
}

// 0 passes because it means "none" in these links. The walk applies this to files as well as
// folders, but not to the root.
bool linksInTable(const PackRecord& record, size_t count) {
    return record.next < count && record.parent < count && record.firstChild < count;
}

}  // namespace

PackWalkEnd walkPackTree(const std::vector<PackRecord>& records, const std::string& rootPath, PackTreeVisitor& visitor,
                         std::string& error) {
    const size_t count = records.size();
    if (count == 0) {
        error = "the pack has no records";
        return PackWalkEnd::BrokenLink;
    }
    if (!pack_format::nameIsSafe(records[0])) {
        // A refused root still ends as Complete: no link is broken, there is just nothing to
        // visit.
        visitor.refused(0, describeUnsafeName(0, records[0]));
        return PackWalkEnd::Complete;
    }
    if (!visitor.enterFolder(0, rootPath)) return PackWalkEnd::Complete;

    std::vector<bool> visited(count, false);
    visited[0] = true;
    std::string path = rootPath;
    // The root's entries start at record 1 whatever its firstChild says; a table of one record
    // starts with cursor 0 and is left at once.
    std::vector<Frame> stack{{0, path.size(), count > 1 ? 1u : 0u}};
    while (!stack.empty()) {
        Frame& folder = stack.back();
        const uint32_t index = folder.cursor;
        if (index == 0) {
            // Copied out first, because the pop destroys the frame that folder refers to.
            const uint32_t done = folder.record;
            stack.pop_back();
            visitor.leaveFolder(done);
            continue;
        }
        if (index >= count) {
            error = "link to record " + std::to_string(index) + " outside the table of " + std::to_string(count) +
                    ", stopped";
            return PackWalkEnd::BrokenLink;
        }
        if (visited[index]) {
            error = "record " + std::to_string(index) + " reached twice (a loop), stopped";
            return PackWalkEnd::BrokenLink;
        }
        visited[index] = true;
        const PackRecord& record = records[index];
        if (!linksInTable(record, count)) {
            error = "entry " + std::to_string(index) + " links outside the table, stopped";
            return PackWalkEnd::BrokenLink;
        }
        // Moved on before the entry is handled, so a refused name or a descent both resume at the
        // next sibling.
        folder.cursor = record.next;
        path.resize(folder.pathLength);
        if (!pack_format::nameIsSafe(record)) {
            visitor.refused(index, describeUnsafeName(index, record));
            continue;
        }
        path += '/';
        path += pack_format::recordName(record);
        if (record.isDirectory == 0) {
            // Stopping here returns at once, without leaveFolder for the folders still open.
            if (!visitor.file(index, path)) return PackWalkEnd::Stopped;
        } else if (record.firstChild == 0) {
            visitor.emptyFolder(index, path);
        } else if (index + 1 >= count) {
            error = "folder entry " + std::to_string(index) + " has no entries after it, stopped";
            return PackWalkEnd::BrokenLink;
        } else if (visitor.enterFolder(index, path)) {
            // firstChild only tells that there are entries; they begin at index + 1. With folder 1
            // linking to file 4 and holding files 2 and 3, the order is 1, 2, 3, leave 1, 4.
            stack.push_back({index, path.size(), index + 1});  // invalidates folder; not used after
        }
    }
    return PackWalkEnd::Complete;
}

namespace {

struct ProblemCollector : PackTreeVisitor {
    std::string problems;
    bool enterFolder(uint32_t, const std::string&) override { return true; }
    void emptyFolder(uint32_t, const std::string&) override {}
    bool file(uint32_t, const std::string&) override { return true; }
    void refused(uint32_t, const std::string& reason) override { note(reason); }
    void note(const std::string& text) {
        if (!problems.empty()) problems += '\n';
        problems += text;
    }
};

}  // namespace

std::string packTreeProblems(const std::vector<PackRecord>& records, bool* broken) {
    ProblemCollector collector;
    std::string error;
    const bool stopped = walkPackTree(records, "", collector, error) == PackWalkEnd::BrokenLink;
    // The link error comes last, after the names refused on the way to it. An empty table is
    // reported as broken too.
    if (stopped) collector.note(error);
    if (broken) *broken = stopped;
    return collector.problems;
}

namespace {

struct PathCollector : PackTreeVisitor {
    PackPaths result;

    explicit PathCollector(size_t count) { result.paths.resize(count); }

    bool enterFolder(uint32_t index, const std::string& path) override {
        result.paths[index] = path;
        return true;
    }
    void emptyFolder(uint32_t index, const std::string& path) override { result.paths[index] = path; }
    bool file(uint32_t index, const std::string& path) override {
        result.paths[index] = path;
        result.files.push_back(index);
        return true;
    }
    void refused(uint32_t, const std::string& reason) override { note(reason); }
    void note(const std::string& text) {
        if (!result.problems.empty()) result.problems += '\n';
        result.problems += text;
    }
};

}  // namespace

PackPaths packPaths(const PackFile& pack) {
    PathCollector collector(pack.recordCount());
    if (pack.recordCount() == 0) return collector.result;
    std::string name(pack_format::recordName(pack.records()[0]));
    if (pack.holdsOneFile()) {
        collector.file(0, name);
        return collector.result;
    }
    std::string linkError;
    if (walkPackTree(pack.records(), name, collector, linkError) == PackWalkEnd::BrokenLink) collector.note(linkError);
    return collector.result;
}

}  // namespace coms
