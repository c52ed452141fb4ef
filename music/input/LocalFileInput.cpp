/*
 * Feeds a song's bytes from a file or the standard input to the next stage through a PullBuffer.
 * SetTo fixes the path, then Prepare creates the buffer, opens the file behind any ID3v2 tag and
 * starts the thread that fills the buffer. The thread sleeps while paused, at the end of the
 * stream or when the buffer lacks room. Seek and Clear move the same FILE that it reads, so they
 * need it at rest.
 */
#include "music/input/LocalFileInput.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "music/input/FileUrl.h"
#include "music/input/Id3Tag.h"
#include "platform/fs/files.h"

namespace music {

namespace {
constexpr uint32_t kId3v1Bytes = 128;
constexpr char kFileScheme[] = "file://";

// Only a regular file is a song: a named pipe called like one would hold the player until
// something wrote to it, and every later song with it.
FILE* openSong(const std::string& path) {
    const int fd = platform::openRegularFile(path).fd;
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // A failed fdopen leaves the descriptor open; after a successful one, fclose closes it with
    // the stream.
    if (!file && fd >= 0) close(fd);
    return file;
}
}  // namespace

LocalFileInput::LocalFileInput(EngineContext* context) : MediaStage(context) {}

LocalFileInput::~LocalFileInput() {
    paused_ = false;
    // The signal comes before the join because ReadingLoop ends only on exit_, an interrupted
    // BeginWrite or a failed EndWrite. The join comes before CloseFile because the loop reads from
    // file_.
    SignalExit();
    thread_.Join();
    // The reader may have left a reservation open when it ended; the buffer goes as it is.
    CloseFile();
}

void LocalFileInput::CloseFile() {
    if (file_ && file_ != stdin) fclose(file_);
    file_ = nullptr;
}

void LocalFileInput::Clear() {
    // This goes back to byte 0, not to the end of a leading ID3v2 tag, where Open leaves the
    // reader.
    if (file_) fseek(file_, 0, SEEK_SET);
    if (output_) output_->Clear();
    MediaStage::Clear();
}

Error LocalFileInput::SetTo(const std::string& location) {
    if (location.compare(0, 7, kFileScheme) != 0) {
        path_ = location;
        return kError_Success;
    }
    // The path is the location without its scheme, so the location's length plus the terminating
    // zero is room enough.
    std::vector<char> text(location.size() + 1);
    uint32_t length = static_cast<uint32_t>(text.size());
    if (Error result = URLToFilePath(location.c_str(), text.data(), &length)) return result;
    path_ = text.data();
    return kError_Success;
}

Error LocalFileInput::Close() {
    CloseFile();
    MediaStage::Clear();
    return kError_Success;
}

Error LocalFileInput::Open() {
    file_ = path_ == "-" ? stdin : openSong(path_);
    if (!file_) return kError_UnknownError;
    // Stays 0 for an input that cannot seek, such as a pipe on the standard input; GetLength then
    // reports 0.
    length_ = 0;
    if (fseek(file_, 0, SEEK_END) == 0) {
        const long end = ftell(file_);
        length_ = end > 0 ? static_cast<uint32_t>(end) : 0;
        char tail[kId3v1Bytes];
        // A file of 5000128 bytes ending in such a tag gets length 5000000. Only the length
        // shrinks: ReadingLoop still copies the tag's bytes, and a leading ID3v2 tag stays
        // counted.
        if (end >= static_cast<long>(kId3v1Bytes) && fseek(file_, -static_cast<long>(kId3v1Bytes), SEEK_END) == 0 &&
            fread(tail, 1, kId3v1Bytes, file_) == kId3v1Bytes && memcmp(tail, "TAG", 3) == 0)
            length_ -= kId3v1Bytes;
    }
    SkipId3v2Tag();
    return kError_Success;
}

void LocalFileInput::SkipId3v2Tag() {
    // An input that cannot seek is left before the header read, which would otherwise use up ten
    // bytes of the song.
    if (fseek(file_, 0, SEEK_SET) != 0) return;
    uint8_t header[kId3v2HeaderBytes];
    const size_t got = fread(header, 1, kId3v2HeaderBytes, file_);
    const uint64_t tag = Id3v2TagBytes(header, got);
    // Both the header read and ReadITunesGap move the file position, so it is set anew afterwards,
    // to 0 when there is no tag.
    gap_ = tag ? ReadITunesGap(file_, tag) : std::nullopt;
    // A tag that claims more than the file holds leaves the reader at the end of the file.
    fseek(file_, tag ? static_cast<long>(std::min<uint64_t>(tag, LONG_MAX)) : 0, SEEK_SET);
}

Error LocalFileInput::Prepare(PullBuffer** buffer) {
    output_.reset();
    uint32_t size = kDefaultBufferBytes;
    int32_t kib = 0;
    // The preference is in KiB: 128 gives 131072 bytes. The upper limit of 65536 gives 64 MiB and
    // keeps the product within 32 bits; other values leave the default.
    if (context_->prefs->GetPrefInt32("InputBufferSize", &kib) == kError_Success && kib > 0 && kib <= 65536)
        size = static_cast<uint32_t>(kib) * 1024;
    // The buffer must exist before Run, as the thread writes into it. The caller's pointer is set
    // only once all steps have succeeded.
    output_ = std::make_unique<PullBuffer>(size, kOverflowBytes, context_);
    if (Error result = Open()) {
        ReportError("Cannot open file %s.", path_.c_str());
        return result;
    }
    if (Error result = Run()) {
        ReportError("Could not run the input plugin.");
        return result;
    }
    *buffer = output_.get();
    return kError_Success;
}

Error LocalFileInput::Seek(int32_t* position, int32_t offset, int origin) {
    Error result = kError_Success;
    const int sought = file_ ? fseek(file_, offset, origin) : -1;
    if (sought == 0) {
        *position = static_cast<int32_t>(ftell(file_));
    } else {
        *position = sought;
        result = kError_SeekFailed;
    }
    // The buffer is cleared even when the seek failed, so the bytes read ahead are lost either
    // way.
    if (output_) output_->Clear();
    return result;
}

// A bare path is refused here, although SetTo accepts one.
bool LocalFileInput::CanHandle(const std::string& location, bool* spare) {
    if (spare) *spare = false;
    return location.compare(0, 7, kFileScheme) == 0;
}

Error LocalFileInput::GetLength(uint32_t* length) {
    *length = length_;
    return kError_Success;
}

Error LocalFileInput::Run() {
    if (thread_.Started()) return kError_Success;
    if (!thread_.Create([this] { ReadingLoop(); }, "music-input")) {
        Log().LogError("Could not create filebuffer thread.");
        return kError_ThreadNotCreated;
    }
    return kError_Success;
}

void LocalFileInput::ReadingLoop() {
    // Starting the thread reads nothing yet; the first piece waits for a wake.
    wake_.Wait();
    while (!exit_) {
        if (paused_) {
            resume_.Wait();
            continue;
        }
        // The end of the file does not end the thread: it looks again at each wake and reads on
        // once the buffer no longer reports the end.
        if (output_->IsEndOfStream()) {
            wake_.Wait();
            continue;
        }
        void* room = nullptr;
        const Error result = output_->BeginWrite(&room, kReadPiece);
        if (result == kError_Interrupt) break;
        if (result == kError_BufferTooSmall) {
            wake_.Wait();
            continue;
        }
        if (result != kError_Success) continue;
        const size_t got = fread(room, 1, kReadPiece, file_);
        // A short read marks the end of the stream. A file of 20000 bytes gives 8192, 8192 and
        // 3616 with the mark; one of 16384 gives two full pieces, then an empty one that carries
        // it. A read error ends the stream in the same way.
        if (Error ended = output_->EndWrite(static_cast<uint32_t>(got), got < kReadPiece)) {
            Log().LogError("local: EndWrite returned: %d\n", ended);
            break;
        }
    }
    Log().LogCategory(LogInput, "PMI: filebuffer thread exit\n");
}

}  // namespace music
