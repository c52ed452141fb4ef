/*
 * Checks MPEG audio decoding on three levels: the header and VBR tag parsers on bytes built by
 * hand, MpegDecoder frame by frame, and the whole decode stage. The stage tests write a song to a
 * file, start a PcmSink on it, wait for its end and compare the collected PCM with a reference
 * decoded by libmpg123 or the mpg123 program. Where no reference is needed they check block sizes,
 * events or log lines. The fixture's recorder gathers the events of all sinks in a test, so counts
 * run on from one song to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MusicTestSupport.h"
#include "PcmSink.h"
#include "music/decode/MpegDecoder.h"
#include "music/decode/MpegHeader.h"

using namespace music;

namespace {

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int times) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Copies the bytes instead of casting the pointer, which keeps alignment out of the question. The
// samples are taken in the machine's own byte order, and an odd last byte is dropped.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& pcm) {
    std::vector<int16_t> samples(pcm.size() / 2);
    memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

TEST(MpegHeaderTest, FrameLengthsAndKinds) {
    struct Case {
        int version, layer, kbps, rate;
        bool mono;
        int32_t bytes, syncKind, samples, versionNumber;
    } cases[] = {
        {1, 3, 128, 44100, false, 417, 1, 1152, 1},  // MPEG-1 Layer III
        {2, 3, 64, 22050, true, 208, 1, 576, 2},     // MPEG-2 Layer III
        {25, 3, 32, 11025, true, 208, 2, 576, 3},    // MPEG 2.5
        {2, 2, 64, 22050, false, 417, 1, 1152, 2},   // MPEG-2 Layer II: 1152 samples
        {1, 1, 448, 44100, false, 484, 1, 384, 1},   // Layer I
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> header = musictest::FrameHeader(c.version, c.layer, c.kbps, c.rate, c.mono);
        MpegHeader parsed;
        int32_t bitRate = 0, skipped = 0;
        // The window holds just the four header bytes. The search must therefore accept a header
        // on its own fields, without the frame's body or a following frame.
        EXPECT_EQ(FindMpegHeader(header.data(), header.size(), parsed, bitRate, skipped), c.bytes)
            << c.version << c.layer;
        EXPECT_EQ(parsed.syncKind, c.syncKind);
        EXPECT_EQ(SamplesPerSecond(parsed), c.rate);
        EXPECT_EQ(SamplesPerFrame(parsed), c.samples);
        EXPECT_EQ(MpegVersion(parsed), c.versionNumber);
        EXPECT_EQ(LayerNumber(parsed), c.layer);
        EXPECT_EQ(bitRate, c.kbps * 1000);
        EXPECT_EQ(Channels(parsed), c.mono ? 1 : 2);
    }
}

// The song decoded frame by frame on one decoder, its equalizer set to each of `settings` in
// turn first.
std::vector<int16_t> DecodeWithEqualizer(const std::vector<uint8_t>& file,
                                         const std::vector<std::vector<float>>& settings) {
    // The decoder is set up from the first header found, and one decoder serves the whole song
    // because its state carries over from frame to frame. A song without a header, or one that
    // Init refuses, gives an empty result.
    MpegDecoder decoder;
    MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    const int32_t frameBytes = FindMpegHeader(file.data(), file.size(), header, bitRate, skipped);
    if (frameBytes <= 0 || !decoder.Init(header, frameBytes, 0, 0, 0, 24000)) return {};
    for (const std::vector<float>& gains : settings) decoder.SetEqualizer(gains.data());
    std::vector<int16_t> samples;
    // Room for one decoded frame: the largest, 1152 samples in two channels of two bytes, takes
    // 4608 bytes.
    std::vector<uint8_t> block(8192);
    // Goes on only while a whole four-byte header remains. Written as a sum, the condition cannot
    // wrap below zero the way file.size() - 4 would for a tiny file.
    for (size_t at = size_t(skipped); at + 4 <= file.size();) {
        uint32_t written = 0;
        const uint32_t used =
            decoder.Decode(file.data() + at, uint32_t(file.size() - at), block.data(), uint32_t(block.size()), written);
        // A call that uses no bytes would leave `at` where it is and repeat without end.
        if (!used) break;
        const auto* pcm = reinterpret_cast<const int16_t*>(block.data());
        samples.insert(samples.end(), pcm, pcm + written / 2);
        at += used;
    }
    return samples;
}

// Flat gains leave the song as no equalizer does, also after other gains; others change it.
TEST(MpegDecoderTest, TheEqualizerChangesTheSoundUnlessFlat) {
    const std::vector<uint8_t> file = musictest::ReadFile(musictest::MakeMp3(0.5, 44100, 2, 128));
    const std::vector<float> flat(32, 1.0f), half(32, 0.5f);
    const std::vector<int16_t> plain = DecodeWithEqualizer(file, {});
    // Half a second in stereo is about 44100 samples. The floor makes sure that the comparisons
    // below are not between empty or nearly empty results.
    ASSERT_GT(plain.size(), 20000u);
    EXPECT_EQ(DecodeWithEqualizer(file, {flat}), plain);
    // Gains set later replace earlier ones: after {half, flat} nothing of the half may remain, and
    // after {flat, half} the half must be in force.
    EXPECT_EQ(DecodeWithEqualizer(file, {half, flat}), plain);
    const std::vector<int16_t> halved = DecodeWithEqualizer(file, {flat, half});
    ASSERT_EQ(halved.size(), plain.size());
    double plainEnergy = 0, halvedEnergy = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        plainEnergy += double(plain[i]) * plain[i];
        halvedEnergy += double(halved[i]) * halved[i];
    }
    // Energy goes with the square of the amplitude, so a gain of 0.5 leaves 0.5 * 0.5 = 0.25 of
    // it. The margin leaves room for rounding to 16 bits.
    EXPECT_NEAR(halvedEnergy / plainEnergy, 0.25, 0.05);
}

TEST(MpegHeaderTest, SearchPassesOverGarbageAndInvalidHeaders) {
    std::vector<uint8_t> window(1000, 0);
    // Sync patterns that are no header: reserved version, reserved layer, bad bit rate, reserved rate.
    const uint8_t invalid[][4] = {{0xFF, 0xEB, 0x90, 0},
                                  {0xFF, 0xF9, 0x90, 0},
                                  {0xFF, 0xFB, 0xF0, 0},
                                  {0xFF, 0xFB, 0x9C, 0}};
    // The four patterns sit at offsets 100, 110, 120 and 130, well before the valid header at
    // 1000. A search that stopped at one of them would report a smaller skip.
    for (int i = 0; i < 4; ++i) memcpy(window.data() + 100 + i * 10, invalid[i], 4);
    const std::vector<uint8_t> header = musictest::FrameHeader(1, 3, 128, 44100, false);
    window.insert(window.end(), header.begin(), header.end());
    MpegHeader parsed;
    int32_t bitRate = 0, skipped = -1;
    EXPECT_EQ(FindMpegHeader(window.data(), window.size(), parsed, bitRate, skipped), 417);
    EXPECT_EQ(skipped, 1000);
    // With 1003 bytes only three of the header's four are inside the window, and 0 is the answer
    // for finding nothing.
    EXPECT_EQ(FindMpegHeader(window.data(), 1003, parsed, bitRate, skipped), 0);  // header cut off
}

// An MPEG-1 stereo frame whose body starts with a VBR tag 32 bytes after the header.
std::vector<uint8_t> VbrFrame(uint32_t frames, bool withToc, uint8_t tocValue = 0) {
    std::vector<uint8_t> frame = musictest::ZeroFrame(1, 3, 128, 44100, false);
    // 4 header bytes and the 32 bytes of side information that an MPEG-1 stereo Layer III frame
    // has. A mono or MPEG-2 frame has less, so the tag would sit elsewhere.
    size_t at = 36;
    memcpy(frame.data() + at, "Xing", 4);
    // Flag 1 announces the frame count and flag 4 the table of contents. The fields follow in flag
    // order, and as no byte count is announced the table starts right after the frame count, at
    // `at` + 12.
    const uint32_t flags = 1 | (withToc ? 4 : 0);
    for (int i = 0; i < 4; ++i) frame[at + 4 + i] = static_cast<uint8_t>(flags >> (24 - 8 * i));
    // Highest byte first: 1000 is written as 00 00 03 E8.
    for (int i = 0; i < 4; ++i) frame[at + 8 + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    if (withToc) memset(frame.data() + at + 12, tocValue, 100);
    return frame;
}

TEST(MpegHeaderTest, VbrTagAndAWildTableOfContents) {
    const std::vector<uint8_t> frame = VbrFrame(1000, true, 255);
    std::unique_ptr<VbrHeader> vbr = ParseVbrHeader(frame.data(), frame.size());
    ASSERT_TRUE(vbr);
    EXPECT_EQ(vbr->frames, 1000u);
    EXPECT_EQ(vbr->samplingRate, 44100);
    // The tag announces no quality field, and -1 stands for that.
    EXPECT_EQ(vbr->vbrScale, -1);
    // Frame numbers at the start, in the middle, at the end and far beyond the 1000 frames. None
    // may lead past the 50000 bytes, even with every table entry at its highest value.
    for (uint32_t frameNumber : {0u, 500u, 999u, 5000u, 0xFFFFFFFFu})
        EXPECT_LE(VbrSeekPosition(*vbr, frameNumber, 1000, 50000), 50000u);
    // A zero here must not be divided by. The position is then the table's share of the size:
    // 50000 * 255 / 256 = 49804.
    EXPECT_EQ(VbrSeekPosition(*vbr, 10, 0, 50000), 50000u * 255 / 256);
    // A tag cut off by the window's end is no tag.
    EXPECT_FALSE(ParseVbrHeader(frame.data(), 60));
}

class MpegDecodeStageTest : public ::testing::Test {
protected:
    // The order of these three matters: the context points to the recorder and the sink to the
    // context. Members are destroyed in reverse, so the sink goes while both are still there.
    musictest::EventRecorder events;
    musictest::TestContext test{&events};
    musictest::PcmSink sink{&test.context};

    // The length from the latest media info event, or -1 if none has come. Wait for the event
    // first, since this only looks at what is already recorded.
    float TotalSeconds() {
        float seconds = -1;
        events.Visit([&](const Event& event) {
            if (event.Type() == kEvent_MediaInfo) seconds = static_cast<const MediaInfoEvent&>(event).totalSeconds;
        });
        return seconds;
    }
    bool ErrorTextSeen(const std::string& text) {
        bool seen = false;
        // Compares the type before the cast, as only an error text event may be read as a
        // TextEvent. The visit runs under the recorder's lock, so the callback must not call the
        // recorder itself.
        events.Visit([&](const Event& event) {
            seen |= event.Type() == kEvent_ErrorText && static_cast<const TextEvent&>(event).text == text;
        });
        return seen;
    }
};

TEST_F(MpegDecodeStageTest, DecodesTheWholeSongAsTheLibraryDoes) {
    const std::string path = musictest::MakeMp3(1.0, 22050, 1, 64);
    int rate = 0, channels = 0;
    const std::vector<int16_t> expected = musictest::DecodeWithLibrary(path, rate, channels);
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.info.samplesPerSecond, 22050u);
    EXPECT_EQ(sink.info.channels, 1u);
    // An MPEG-2 Layer III frame has 576 samples, and in one channel of two bytes each that makes a
    // block of 1152 bytes.
    EXPECT_EQ(sink.info.samplesPerBlock, 576u);
    EXPECT_EQ(sink.info.blockBytes, 1152u);
    EXPECT_EQ(AsSamples(sink.pcm), expected);  // to the last frame
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

// Each encoder's tag frame is found (ffmpeg's is plain stereo before joint-stereo audio) and
// its delay and padding cut off: the stage gives the samples the mpg123 program plays.
TEST_F(MpegDecodeStageTest, EveryEncodersSongIsCutToItsOwnSamples) {
    for (musictest::Encoder encoder : {musictest::Encoder::Lame, musictest::Encoder::Ffmpeg}) {
        const std::string path = musictest::MakeToneTracks(1, 1.0, 44100, 2, 128, encoder)[0];
        const std::vector<int16_t> expected = musictest::DecodeWithPlayer(path);
        // Exactly one second in two channels. This proves that the reference itself was cut;
        // otherwise both sides could agree on a song with its padding still on.
        ASSERT_EQ(expected.size(), 44100u * 2) << EncoderName(encoder);
        musictest::PcmSink song{&test.context};
        ASSERT_TRUE(song.Start(path));
        ASSERT_TRUE(song.WaitForEnd());
        EXPECT_EQ(AsSamples(song.pcm), expected) << EncoderName(encoder);
    }
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

// A free-format stream states no frame length: it is measured at the start and kept.
TEST_F(MpegDecodeStageTest, AFreeFormatSongIsDecodedWhole) {
    const std::string path = musictest::MakeMp3(1.0, 44100, 2, 400, "--freeformat");
    MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    const std::vector<uint8_t> bytes = musictest::ReadFile(path);
    ASSERT_TRUE(ParseMpegHeader(bytes.data(), header));
    // Index 0 is how a header marks free format. Without it the test would run on an ordinary
    // stream and prove nothing about measuring.
    ASSERT_EQ(header.bitRateIndex, 0) << "lame wrote no free-format stream";
    // The length comes from the distance between headers: 144 * 400000 / 44100 gives 1306.
    // Calculated back, 1306 * 44100 / 144 is about 399962, which is why the bit rate is compared
    // with a margin.
    EXPECT_EQ(FindMpegHeader(bytes.data(), bytes.size(), header, bitRate, skipped), 1306);
    EXPECT_NEAR(bitRate, 400000, 100);
    int rate = 0, channels = 0;
    const std::vector<int16_t> expected = musictest::DecodeWithLibrary(path, rate, channels);
    // Guards against a reference that broke off early, since the comparison below would then
    // accept an equally short song.
    ASSERT_GT(expected.size(), 44100u * 2 - 1200);
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(AsSamples(sink.pcm), expected);
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

// An ID3v2 tag (of the version) holding one comment frame: description and text in the
// encoding (0 Latin-1, 1 UTF-16 with a byte-order mark).
std::vector<uint8_t> TagWithComment(int version, int encoding, const std::string& description,
                                    const std::string& text) {
    // A comment frame's body starts with the encoding byte and a three-letter language; the
    // description and the text follow.
    std::vector<uint8_t> body = {static_cast<uint8_t>(encoding), 'e', 'n', 'g'};
    auto put = [&](const std::string& words) {
        // FF FE announces UTF-16 with the low byte first, so each character is followed by a zero
        // byte. This is right only for characters of one byte, which is what the callers pass.
        if (encoding == 1) body.insert(body.end(), {0xFF, 0xFE});
        for (char c : words) {
            body.push_back(static_cast<uint8_t>(c));
            if (encoding == 1) body.push_back(0);
        }
        // The closing zero is as wide as a character: one byte in Latin-1, two in UTF-16.
        body.insert(body.end(), encoding == 1 ? 2 : 1, 0);
    };
    put(description);
    put(text);
    const uint32_t size = static_cast<uint32_t>(body.size());
    std::vector<uint8_t> frame;
    if (version == 2) {
        // Version 2.2 has a frame head of six bytes: a three-letter name and a 24-bit size, with
        // no flags.
        frame = {'C', 'O', 'M', uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    } else {
        // Version 2.4 writes frame sizes with seven bits to a byte, 2.3 with eight. A body of 152
        // bytes is 00 00 00 98 in 2.3 but would be 00 00 01 18 in 2.4. Below 128 both forms are
        // the same.
        const int shift = version == 4 ? 7 : 8;
        frame = {'C',
                 'O',
                 'M',
                 'M',
                 uint8_t(size >> (3 * shift)),
                 uint8_t(size >> (2 * shift) & (version == 4 ? 0x7F : 0xFF)),
                 uint8_t(size >> shift & (version == 4 ? 0x7F : 0xFF)),
                 uint8_t(size & (version == 4 ? 0x7F : 0xFF)),
                 0,
                 0};
    }
    frame.insert(frame.end(), body.begin(), body.end());
    // Counts the frame with its head, but not the tag's own ten bytes.
    const uint32_t tagSize = static_cast<uint32_t>(frame.size());
    std::vector<uint8_t> tag = musictest::Id3v2Head(version, 0, tagSize);
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

// A song without an encoder's tag frame whose ID3v2 tag carries iTunes' gapless record is cut
// to its own samples by that record, in every tag version and text encoding.
TEST_F(MpegDecodeStageTest, ITunesGaplessRecordCutsASongWithoutATagFrame) {
    const std::string tagged = musictest::MakeToneTracks(1, 1.0, 44100, 2, 128)[0];
    const std::vector<int16_t> expected = musictest::DecodeWithPlayer(tagged);
    const std::vector<uint8_t> taggedBytes = musictest::ReadFile(tagged);
    // The delay and padding come from the encoder's own tag frame, so the record written below
    // describes this very audio.
    const std::unique_ptr<VbrHeader> lame = ParseVbrHeader(taggedBytes.data(), taggedBytes.size());
    ASSERT_TRUE(lame);
    // The same audio without the tag frame.
    MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    const int32_t frameBytes = FindMpegHeader(taggedBytes.data(), taggedBytes.size(), header, bitRate, skipped);
    ASSERT_GT(frameBytes, 0);
    // The length found leaves out the padding slot, so it is added here. In Layer III that slot is
    // one byte; without it the audio would start one byte early whenever the tag frame is padded.
    const std::vector<uint8_t> audio(taggedBytes.begin() + skipped + frameBytes + header.padding, taggedBytes.end());
    char record[128];
    // The fields are hexadecimal: delay, padding, then the number of samples per channel.
    // `expected` holds both channels, so its size is halved: 88200 / 2 = 44100, written as AC44
    // after twelve zeros.
    snprintf(record, sizeof record, " 00000000 %08X %08X %016llX 00000000 00000000", lame->encoderDelay,
             lame->encoderPadding, static_cast<unsigned long long>(expected.size() / 2));
    struct Case {
        int version, encoding;
    } cases[] = {{3, 0}, {3, 1}, {4, 0}, {2, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = TagWithComment(c.version, c.encoding, "iTunSMPB", record);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        const std::string path =
            musictest::TempPath("itunes_" + std::to_string(c.version) + std::to_string(c.encoding) + ".mp3");
        musictest::WriteFile(path, bytes);
        musictest::PcmSink song{&test.context};
        ASSERT_TRUE(song.Start(path));
        ASSERT_TRUE(song.WaitForEnd());
        EXPECT_EQ(AsSamples(song.pcm), expected) << "ID3v2." << c.version << " encoding " << c.encoding;
    }
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

TEST_F(MpegDecodeStageTest, ZerosBeforeTheFirstFrameAreSkippedInOneStep) {
    const std::string song = musictest::MakeMp3(1.0, 44100, 2, 128);
    std::vector<uint8_t> bytes(1000, 0);
    const std::vector<uint8_t> mp3 = musictest::ReadFile(song);
    bytes.insert(bytes.end(), mp3.begin(), mp3.end());
    const std::string path = musictest::TempPath("zeros_first.mp3");
    musictest::WriteFile(path, bytes);
    int rate = 0, channels = 0;
    // Decoded from the song without the zeros, so they may add nothing to the sound.
    const std::vector<int16_t> expected = musictest::DecodeWithLibrary(song, rate, channels);
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.info.blockBytes, 4608u);
    EXPECT_EQ(AsSamples(sink.pcm), expected);
    const std::string log = test.LogText();
    // One line with the full count shows that the zeros went in a single step; a skip in pieces
    // would log smaller numbers.
    EXPECT_NE(log.find("Decode: Skipped 1000 bytes in advance frame.\n"), std::string::npos);
    EXPECT_EQ(log.find("could not find the sync marker"), std::string::npos);
    // The frame indices count the frames, one before each block.
    ASSERT_FALSE(sink.frameIndices.empty());
    EXPECT_EQ(sink.frameIndices.front(), 0);
}

TEST_F(MpegDecodeStageTest, ASecondFrameAtAnotherRateIsNotAccepted) {
    std::vector<uint8_t> bytes = musictest::ZeroFrame(1, 3, 128, 44100, false);
    // One frame at 48000 between frames at 44100. Its header is valid by itself, so only a
    // comparison with the stream's first header can rule it out.
    const std::vector<uint8_t> other = musictest::ZeroFrame(1, 3, 128, 48000, false);
    bytes.insert(bytes.end(), other.begin(), other.end());
    const std::vector<uint8_t> rest = Repeat(musictest::ZeroFrame(1, 3, 128, 44100, false), 40);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    const std::string path = musictest::TempPath("rate_change.mp3");
    musictest::WriteFile(path, bytes);
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(events.WaitFor(kEvent_MediaInfo));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.info.samplesPerSecond, 44100u);
    EXPECT_NE(test.LogText().find("Skipped"), std::string::npos);
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

TEST_F(MpegDecodeStageTest, LayerOneIsRefused) {
    const std::string path = musictest::TempPath("layer1.mp1");
    musictest::WriteFile(path, Repeat(musictest::ZeroFrame(1, 1, 448, 44100, false), 200));
    // Starting succeeds because the refusal comes later, as an event, once the stage has looked at
    // the data.
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(events.WaitFor(kEvent_ErrorStop));
    EXPECT_TRUE(ErrorTextSeen("Tessaly cannot play this file/stream. This file/stream may be corrupted."));
    EXPECT_NE(test.LogText().find("CanDecode returned false.\n"), std::string::npos);
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 1);
}

TEST_F(MpegDecodeStageTest, VbrFrameCountGivesTheDuration) {
    std::vector<uint8_t> bytes = VbrFrame(1000, false);
    const std::vector<uint8_t> rest = Repeat(musictest::ZeroFrame(1, 3, 128, 44100, false), 20);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    const std::string path = musictest::TempPath("vbr.mp3");
    musictest::WriteFile(path, bytes);
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(events.WaitFor(kEvent_MediaInfo));
    // 1000 frames * 1152 samples / 44100 = 26.12 seconds. The file really holds 21 frames, about
    // half a second, so the figure can only come from the tag.
    EXPECT_NEAR(TotalSeconds(), 26.12, 0.01);
    ASSERT_NE(sink.decode->Vbr(), nullptr);
    EXPECT_EQ(sink.decode->Vbr()->frames, 1000u);
}

TEST_F(MpegDecodeStageTest, Mpeg2LayerTwoBlocksHoldTheirWholeFrames) {
    const std::string path = musictest::TempPath("mpeg2_layer2.mp2");
    const int frames = 30;
    musictest::WriteFile(path, Repeat(musictest::ZeroFrame(2, 2, 64, 22050, false), frames));
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.info.samplesPerBlock, 1152u);
    EXPECT_EQ(sink.info.blockBytes, 1152u * 2 * 2);
    // Thirty blocks of 4608 bytes. These frames carry no record of delay or padding, so nothing
    // may be cut.
    EXPECT_EQ(sink.pcm.size(), sink.info.blockBytes * frames);
}

TEST_F(MpegDecodeStageTest, ADamagedFrameInTheMiddleCostsOneSkip) {
    const std::string song = musictest::MakeMp3(1.0, 44100, 2, 128);
    std::vector<uint8_t> bytes = musictest::ReadFile(song);
    // Break one header in the middle: its frame cannot be decoded.
    MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    size_t at = bytes.size() / 2;
    ASSERT_GT(FindMpegHeader(bytes.data() + at, bytes.size() - at, header, bitRate, skipped), 0);
    // Moves to the header found behind the middle of the file, so that the next line changes a
    // header and not sound data.
    at += static_cast<size_t>(skipped);
    bytes[at + 2] = 0xF0;  // bit-rate index 15
    const std::string path = musictest::TempPath("damaged.mp3");
    musictest::WriteFile(path, bytes);
    int rate = 0, channels = 0;
    const size_t whole = musictest::DecodeWithLibrary(song, rate, channels).size();
    ASSERT_TRUE(sink.Start(path));
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
    // One frame, and at most the next that leaned on its bits, are lost.
    EXPECT_LE(sink.pcm.size() / 2, whole);
    // Two frames of 1152 samples in two channels, 4608 samples in all. The upper bound above makes
    // sure that nothing is played twice to fill the gap.
    EXPECT_GE(sink.pcm.size() / 2, whole - 2 * 1152 * 2);
}

TEST_F(MpegDecodeStageTest, ASongBehindATagWithALargePictureIsPlayedWhole) {
    const std::string song = musictest::MakeMp3(1.0, 44100, 2, 128);
    const std::vector<uint8_t> mp3 = musictest::ReadFile(song);
    int rate = 0, channels = 0;
    const std::vector<int16_t> expected = musictest::DecodeWithLibrary(song, rate, channels);
    struct Case {
        int version;
        bool footer;
    } cases[] = {{2, false}, {3, false}, {4, false}, {4, true}};
    for (const Case& c : cases) {
        // The picture is full of frame syncs, so the stage finds the song only by passing over the
        // tag by its stated size, with the footer counted where there is one.
        std::vector<uint8_t> bytes = musictest::TagWithPicture(c.version, c.footer, 300 * 1024);
        bytes.insert(bytes.end(), mp3.begin(), mp3.end());
        const std::string path =
            musictest::TempPath("tagged_v2" + std::to_string(c.version) + (c.footer ? "f" : "") + ".mp3");
        musictest::WriteFile(path, bytes);
        musictest::PcmSink tagged{&test.context};
        ASSERT_TRUE(tagged.Start(path));
        ASSERT_TRUE(tagged.WaitForEnd()) << "version 2." << c.version;
        EXPECT_EQ(AsSamples(tagged.pcm), expected) << "version 2." << c.version << (c.footer ? " with footer" : "");
    }
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

TEST_F(MpegDecodeStageTest, FilesShorterThanTheHeadWindowPlay) {
    const std::string song = musictest::MakeMp3(0.1, 44100, 2, 128);
    const std::string twoFrames = musictest::TempPath("two_frames.mp3");
    // Two frames of 417 bytes make a file of 834, smaller than the window the stage would like to
    // look at. Reaching the end of the file must do instead of a full window.
    musictest::WriteFile(twoFrames, Repeat(musictest::ZeroFrame(1, 3, 128, 44100, false), 2));
    int rate = 0, channels = 0;
    for (const std::string& path : {song, twoFrames}) {
        ASSERT_LT(musictest::ReadFile(path).size(), MpegDecodeStage::kHeadWindow);
        const std::vector<int16_t> expected = musictest::DecodeWithLibrary(path, rate, channels);
        ASSERT_FALSE(expected.empty());
        musictest::PcmSink tiny{&test.context};
        ASSERT_TRUE(tiny.Start(path));
        ASSERT_TRUE(tiny.WaitForEnd()) << path;
        EXPECT_EQ(AsSamples(tiny.pcm), expected) << path;
    }
    EXPECT_EQ(events.Count(kEvent_ErrorStop), 0);
}

// The look-ahead's probe passes over exactly the files the stage itself refuses: every kind it
// plays, behind tags, junk or as a short file, is let through, and a text named .mp3 is not.
TEST_F(MpegDecodeStageTest, TheLookAheadProbeRefusesWhatTheStageRefusesAndNothingElse) {
    const std::vector<uint8_t> mp3 = musictest::ReadFile(musictest::MakeMp3(0.5, 44100, 2, 128));
    // Takes the head by value, so its own copy grows and `mp3` stays as it is for the next case.
    auto join = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool plays;
    } cases[] = {
        {"plain", mp3, true},
        {"ffmpeg", musictest::ReadFile(musictest::MakeToneTracks(1, 0.5, 44100, 2, 128, musictest::Encoder::Ffmpeg)[0]),
         true},
        {"behind_a_picture", join(musictest::TagWithPicture(3, false, 300 * 1024), mp3), true},
        {"behind_junk", join(std::vector<uint8_t>(1000, 0x55), mp3), true},
        {"two_frames", Repeat(musictest::ZeroFrame(1, 3, 128, 44100, false), 2), true},
        {"text", std::vector<uint8_t>(20000, 'x'), false},
        {"tagged_text", join(musictest::TagWithPicture(4, false, 1000), std::vector<uint8_t>(20000, 'x')), false},
    };
    for (const Case& c : cases) {
        const std::string path = musictest::TempPath(std::string("probe_") + c.name + ".mp3");
        musictest::WriteFile(path, c.bytes);
        EXPECT_EQ(MpegDecodeStage::MayStartStream(path), c.plays) << c.name;
        // All cases share one recorder, so a refusal shows only as a rise over the count taken
        // before this song.
        const int errorsBefore = events.Count(kEvent_ErrorStop);
        musictest::PcmSink sink{&test.context};
        ASSERT_TRUE(sink.Start(path)) << c.name;
        if (c.plays)
            EXPECT_TRUE(sink.WaitForEnd() && events.Count(kEvent_ErrorStop) == errorsBefore) << c.name << " is refused";
        else
            EXPECT_TRUE(events.WaitFor(kEvent_ErrorStop, errorsBefore + 1)) << c.name << " is played";
    }
    EXPECT_TRUE(ErrorTextSeen(MpegDecodeStage::kNotPlayableText));
}

}  // namespace
