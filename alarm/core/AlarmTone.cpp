/*
 * Synthesizes the alarm pattern as samples, wraps them in a WAV header and keeps the result in a
 * temporary file. alarmToneWav builds everything in memory first, because the header holds sizes
 * known once the samples exist. AlarmToneFile writes those bytes out and owns the file from then
 * until its destructor.
 */
#include "alarm/core/AlarmTone.h"

#include "platform/fs/files.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace dawnbell {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeepHz = 1760;
constexpr double kBeepSeconds = 0.12;
constexpr double kGapSeconds = 0.08;
constexpr double kRestSeconds = 0.6;
constexpr double kAmplitude = 0.6 * 32767;
constexpr double kEdgeSeconds = 0.005;  // soft edges: a beep starts and ends without a click

// Lowest byte first, as WAV stores its numbers, whatever the machine's own byte order.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void appendBeep(std::vector<int16_t>& samples) {
    const int count = static_cast<int>(kBeepSeconds * kAlarmToneRate);
    const int edge = static_cast<int>(kEdgeSeconds * kAlarmToneRate);
    for (int i = 0; i < count; ++i) {
        // Rises over the first edge samples and falls over the last, reaching 0 at both ends; with
        // 110 samples to an edge, sample 55 plays at half strength.
        double envelope = std::min({1.0, double(i) / edge, double(count - 1 - i) / edge});
        samples.push_back(
            static_cast<int16_t>(kAmplitude * envelope * std::sin(2 * kPi * kBeepHz * i / kAlarmToneRate)));
    }
}

void appendSilence(std::vector<int16_t>& samples, double seconds) {
    samples.insert(samples.end(), static_cast<size_t>(seconds * kAlarmToneRate), 0);
}

}  // namespace

std::vector<uint8_t> alarmToneWav() {
    std::vector<int16_t> samples;
    appendBeep(samples);
    appendSilence(samples, kGapSeconds);
    appendBeep(samples);
    appendSilence(samples, kRestSeconds);

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> wav;
    // 44 is the size of the header written below: 12 bytes of RIFF, 24 of format chunk, 8 of data
    // chunk heading.
    wav.reserve(44 + dataBytes);
    for (char c : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<uint8_t>(c));
    // Counts what follows this field, so the file size less 8.
    putLittleEndian(wav, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<uint8_t>(c));
    putLittleEndian(wav, 16, 4);  // format chunk size
    putLittleEndian(wav, 1, 2);   // PCM
    putLittleEndian(wav, 1, 2);   // mono
    putLittleEndian(wav, kAlarmToneRate, 4);
    putLittleEndian(wav, kAlarmToneRate * 2, 4);  // bytes a second
    putLittleEndian(wav, 2, 2);                   // block align
    putLittleEndian(wav, 16, 2);                  // bits a sample
    for (char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<uint8_t>(c));
    putLittleEndian(wav, dataBytes, 4);
    for (int16_t sample : samples) putLittleEndian(wav, static_cast<uint16_t>(sample), 2);
    return wav;
}

AlarmToneFile::AlarmToneFile(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string pattern = folder + "/dawnbell-alarm-XXXXXX.wav";
    // mkstemps fills in the X's in place, so pattern then holds the real name; 4 is the length of
    // ".wav".
    int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return;
    const std::vector<uint8_t> wav = alarmToneWav();
    bool whole = platform::writeAll(fd, {reinterpret_cast<const char*>(wav.data()), wav.size()});
    // A write error can surface as late as close.
    if (::close(fd) != 0) whole = false;
    if (!whole) {
        ::unlink(pattern.c_str());  // a cut tone is no tone
        return;
    }
    // Set last, so path() and the destructor see only a completely written file.
    path_ = pattern;
}

AlarmToneFile::~AlarmToneFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace dawnbell
