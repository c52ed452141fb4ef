// Plays one song as the screen saver runs it (CreateMusicFrontEnd on the SDL sound device) and
// records what the device played into a file of 16-bit PCM through SDL's disk driver, at the
// pace of a sound card. For play_under_load.sh, which compares the recording with a reference.
// Usage: music_play_to_file SONG RECORDING; exit status 1 when the song did not end cleanly.
#include <chrono>
#include <cstdio>
#include <string>

#include "MusicTestSupport.h"
#include "music/MusicFrontEnd.h"
#include "music/player/Player.h"
#include "platform/sound/SdlSoundDevice.h"

using namespace music;

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: music_play_to_file SONG RECORDING\n");
        return 2;
    }
    const std::string song = argv[1];
    musictest::RecordDiskAudioTo(argv[2]);
    bool ended = false;
    int errors = 0;
    {
        platform::SdlSoundDevice device;
        MusicFrontEnd* frontEnd = CreateMusicFrontEnd(song + '\0' + '\0', device);
        musictest::UiRecorder ui(frontEnd->player());
        frontEnd->player()->AddUserInterface(&ui);
        // A list of one song loops: its first end is the one to wait for.
        ended = ui.WaitFor(kEvent_SongEnded, 1, std::chrono::hours(24));
        errors = ui.Count(kEvent_ErrorText);
        delete frontEnd;
    }
    printf("song ended: %s; errors: %d\n", ended ? "yes" : "no", errors);
    return ended && errors == 0 ? 0 : 1;
}
