// First stage of a song's pipeline: opens the song's file (or the standard input for "-"),
// skips a leading ID3v2 tag (keeping its iTunes gapless record, if any), notes the length without a trailing ID3v1 tag, and on its own
// thread copies the file into a PullBuffer in 8192-byte pieces as fast as the reader empties it.
// Every size read from the file is checked against what the file holds.
//
// Threads: the reading thread owns file_ while it runs; path_, length_ and gap_ are set by Open
// before it starts and only read after. Seek and Clear (the event thread, with every stage paused) move
// the file and clear the buffer; the buffer's lock guards the buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "music/core/MediaStage.h"
#include "music/core/Thread.h"
#include "music/input/ITunesGap.h"

namespace music {

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class LocalFileInput final : public MediaStage {
public:
    static constexpr uint32_t kReadPiece = 8192;
    static constexpr uint32_t kDefaultBufferBytes = 65536;
    static constexpr uint32_t kOverflowBytes = 8192;

    explicit LocalFileInput(EngineContext* context);
    ~LocalFileInput() override;

    // Rewinds the file and clears the buffer.
    void Clear() override;
    // A "file://" location becomes a path; anything else is kept as it is.
    virtual Error SetTo(const std::string& location);
    virtual Error Close();
    // 1 when the file cannot be opened or is no regular file (a pipe, a device, a folder).
    virtual Error Open();
    virtual const std::string& GetLocation() const { return path_; }
    // Creates the buffer, opens the file and starts the reading thread.
    virtual Error Prepare(PullBuffer** buffer);
    virtual Error Seek(int32_t* position, int32_t offset, int origin);
    virtual bool CanHandle(const std::string& location, bool* spare);
    virtual Error GetLength(uint32_t* length);
    // The gapless record of the file's ID3v2 tag, once open.
    const std::optional<ITunesGap>& TaggedGap() const { return gap_; }
    virtual bool IsStreaming() { return false; }
    virtual bool ShouldDiscard() { return false; }
    virtual bool PauseSource(bool) { return false; }
    virtual Error Run();

private:
    void ReadingLoop();
    void SkipId3v2Tag();
    void CloseFile();

    std::string path_;
    FILE* file_ = nullptr;
    uint32_t length_ = 0;
    std::optional<ITunesGap> gap_;
    Thread thread_;
};

}  // namespace music
