/*
 * Computes and checks a pack's SHA-256 in two stages: the data region is hashed in 4 MiB pieces,
 * then packDigest hashes the list of piece digests with the head and directory. Pieces come either
 * from a stream, through PieceHashes or its threaded form BackgroundHash, or from an open pack,
 * through hashPieces, whose threads each read their own pieces. Both routes must cut at the same
 * piece boundaries, or equal data would give different digests. checkDigest compares the result
 * with the bytes held in the root record's name field.
 */
#include "coms/pack/PackDigest.h"

#include "coms/pack/PackIo.h"

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace coms {

// Defined here so that the header needs no OpenSSL types. The destructor of Sha256 is defaulted
// below this point because unique_ptr needs the complete type to delete it.
struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) { EVP_DigestUpdate(context_->md, data, size); }

// Ends the context: no update() may follow, so each digest takes a new Sha256.
Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest.data(), &length);
    return digest;
}

void PieceHashes::add(const uint8_t* data, size_t size) {
    while (size > 0) {
        // Made only when a byte arrives, so data ending exactly on a piece boundary leaves no open
        // piece and finish() adds no digest of nothing.
        if (!piece_) piece_ = std::make_unique<Sha256>();
        // Block sizes don't affect the cuts: a first block of 6 MiB closes one piece and leaves 2
        // MiB in the next; 3 MiB more closes that one and leaves 1 MiB.
        const size_t take = std::min(size, kDigestPiece - inPiece_);
        piece_->update(data, take);
        inPiece_ += take;
        data += take;
        size -= take;
        if (inPiece_ == kDigestPiece) {
            digests_.push_back(piece_->finish());
            piece_.reset();
            inPiece_ = 0;
        }
    }
}

// A second call with nothing added returns the same list. Data added after a call starts a new
// piece even if the last was short, so call it only at the end of the data.
const std::vector<Digest>& PieceHashes::finish() {
    if (piece_) digests_.push_back(piece_->finish());
    piece_.reset();
    inPiece_ = 0;
    return digests_;
}

// The caller's thread owns `hashes` while no block is pending; the worker thread owns it while
// one is. The mutex guards the pending block and the stop flag.
struct BackgroundHash::Worker {
    PieceHashes hashes;
    std::mutex mutex;
    std::condition_variable changed;
    const uint8_t* data = nullptr;  // the pending block, null when there is none
    size_t size = 0;
    bool stopping = false;
    // Declared last: the thread starts during construction and uses the members above, which must
    // exist by then.
    std::thread thread{[this] { run(); }};

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return data != nullptr || stopping; });
            // Reached with no block only when stopping, so a pending block is hashed before the
            // thread ends.
            if (data == nullptr) return;
            const uint8_t* block = data;
            const size_t length = size;
            // Hashing runs unlocked; data stays non-null meanwhile, which keeps the caller from
            // touching hashes or handing over another block.
            lock.unlock();
            hashes.add(block, length);
            lock.lock();
            data = nullptr;
            changed.notify_all();
        }
    }

    void waitIdle(std::unique_lock<std::mutex>& lock) {
        changed.wait(lock, [this] { return data == nullptr; });
    }
};

BackgroundHash::BackgroundHash() : worker_(std::make_unique<Worker>()) {}

// Waits for the pending block, whose memory belongs to the caller, then stops and joins the
// thread; destroying a joinable std::thread would end the program.
BackgroundHash::~BackgroundHash() {
    {
        std::unique_lock lock(worker_->mutex);
        worker_->waitIdle(lock);
        worker_->stopping = true;
    }
    worker_->changed.notify_all();
    worker_->thread.join();
}

void BackgroundHash::add(const uint8_t* data, size_t size) {
    // An empty block might come with a null pointer, which the worker reads as no block.
    if (size == 0) return;
    std::unique_lock lock(worker_->mutex);
    worker_->waitIdle(lock);
    worker_->data = data;
    worker_->size = size;
    worker_->changed.notify_all();
}

const std::vector<Digest>& BackgroundHash::pieces() {
    std::unique_lock lock(worker_->mutex);
    worker_->waitIdle(lock);
    return worker_->hashes.finish();
}

Digest packDigest(const std::vector<Digest>& pieces, const uint8_t* head, const std::vector<PackRecord>& records) {
    Sha256 hash;
    // The digests lie back to back in the vector, so one update covers the list.
    hash.update(pieces.data(), pieces.size() * kDigestSize);
    hash.update(head, kPackHeadSize);
    if (!records.empty()) {
        // A copy, so the caller's record keeps its digest. Zeroing the field gives the same result
        // before and after the digest is stored.
        PackRecord root = records[0];
        storeDigest(root, Digest{});
        hash.update(&root, sizeof root);
        hash.update(records.data() + 1, (records.size() - 1) * sizeof(PackRecord));
    }
    return hash.finish();
}

Digest storedDigest(const PackRecord& root) {
    Digest digest{};
    std::memcpy(digest.data(), root.name + kDigestNameOffset, kDigestSize);
    return digest;
}

void storeDigest(PackRecord& root, const Digest& digest) {
    std::memcpy(root.name + kDigestNameOffset, digest.data(), kDigestSize);
}

std::string digestHex(const Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool PackFile::hasDigest() const { return reserved1_ == kDigestTag; }

namespace {

struct ReadProblem {
    DigestCheck kind = DigestCheck::Matches;  // Matches: none
    std::string text;
};

// The pieces' digests of the data region, read and hashed by a few threads at once, each its
// own pieces into its own buffer. A problem when a piece cannot be read whole.
ReadProblem hashPieces(int fd, uint64_t start, uint64_t length, std::vector<Digest>& digests) {
    // Rounds up: 9 MiB gives 3 pieces, the last of 1 MiB, and an empty region gives none.
    const size_t count = static_cast<size_t>((length + kDigestPiece - 1) / kDigestPiece);
    digests.assign(count, Digest{});
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<ReadProblem> problems(workers);  // each thread writes only its own
    auto work = [&](size_t worker) {
        std::vector<uint8_t> buffer(kDigestPiece);
        // Workers stride through the pieces: with two, worker 0 takes 0, 2, 4 and worker 1 takes
        // 1, 3, 5. No digest slot is shared, so no lock is needed.
        for (size_t i = worker; i < count && problems[worker].text.empty(); i += workers) {
            const uint64_t offset = uint64_t{i} * kDigestPiece;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kDigestPiece, length - offset));
            const int64_t got = pack_io::readAt(fd, start + offset, buffer.data(), want);
            if (got < 0) {
                problems[worker] = {DigestCheck::Unreadable, "cannot read the pack: " + pack_io::systemError()};
                return;
            }
            if (got != static_cast<int64_t>(want)) {
                problems[worker] = {DigestCheck::CutShort, "the pack is cut short"};
                return;
            }
            Sha256 piece;
            piece.update(buffer.data(), want);
            digests[i] = piece.finish();
        }
    };
    {
        // The calling thread serves as worker 0. Leaving this block joins the others, so problems
        // and digests are complete when read below.
        std::vector<std::jthread> threads;
        for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
        work(0);
    }
    for (const ReadProblem& problem : problems)
        if (problem.kind != DigestCheck::Matches) return problem;
    return {};
}

}  // namespace

DigestCheck PackFile::checkDigest(std::string& detail) const {
    detail.clear();
    if (fd_ < 0 || records_.empty()) {
        detail = "no pack is open";
        return DigestCheck::Unreadable;
    }
    if (reserved1_ != kDigestTag) return DigestCheck::Absent;
    const uint64_t directoryEnd = kPackHeadSize + uint64_t{kPackRecordSize} * records_.size();
    // The first test also keeps the subtraction passed to hashPieces from wrapping below zero.
    // With 3 records the directory ends at 44 + 288 = 332 bytes.
    if (totalSize_ < directoryEnd || packStart_ + totalSize_ > fileSize_) {
        detail = "the pack is cut short: it should hold " + std::to_string(totalSize_) + " bytes";
        return DigestCheck::CutShort;
    }
    uint8_t head[kPackHeadSize];
    if (pack_io::readAt(fd_, packStart_, head, sizeof head) != static_cast<int64_t>(sizeof head)) {
        detail = "cannot read the pack: " + pack_io::systemError();
        return DigestCheck::Unreadable;
    }
    std::vector<Digest> pieces;
    if (ReadProblem problem = hashPieces(fd_, dataRegion_, totalSize_ - directoryEnd, pieces);
        problem.kind != DigestCheck::Matches) {
        detail = problem.text;
        return problem.kind;
    }
    // The head is hashed as just read from the file, the directory as held in records_.
    const Digest computed = packDigest(pieces, head, records_);
    const Digest stored = storedDigest(records_[0]);
    if (computed == stored) return DigestCheck::Matches;
    detail = "its SHA-256 is " + digestHex(computed) + ", not the " + digestHex(stored) + " it was built with";
    return DigestCheck::Differs;
}

}  // namespace coms
