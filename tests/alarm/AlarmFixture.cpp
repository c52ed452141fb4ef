/*
 * Measures the player's captured output from its raw bytes and arms the alarm through its dialog,
 * so start() must have created the main window first.
 */
#include "AlarmFixture.h"

#include "alarm/forms/Form2.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace dawnbell::test {

std::vector<int16_t> HeardSound::samples() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte is dropped, since the file may be read in the middle of a sample.
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return out;
}

// The file is read afresh on each call, so a waiting test sees it grow; 22050 must equal the
// sink's rate.
double HeardSound::seconds() const { return samples().size() / 22050.0; }

double HeardSound::loudSeconds() const {
    size_t loud = 0;
    for (int16_t sample : samples())
        if (std::abs(sample) > 1000) ++loud;
    return loud / 22050.0;
}

void AlarmFixture::setAlarm(const char* hour, const char* minute, bool pm, bool on) {
    Form2* dialog = form->showForm2();
    dialog->Text1->setText(hour);
    dialog->Text2->setText(minute);
    (pm ? dialog->Option2 : dialog->Option1)->setChecked(true);
    dialog->Check1->setChecked(on);
    dialog->Command1->click();
}

}  // namespace dawnbell::test
