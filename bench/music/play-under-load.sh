#!/usr/bin/env bash
# bench/music/play-under-load.sh [SECONDS]: plays a SECONDS-long song (default 600) at 320 kbit/s
# through the engine and SDL's disk driver, as the screen saver does, while three busy loops
# per core run, and checks that the recording holds the song exactly as mpg123 decodes it: an
# underrun (silence written into the ring) or a lost or repeated block shows as a difference.
# PLAYER names the program that plays (default: build/bench/music/music_play_to_file); WORK the
# scratch folder. Exit status 1 when the recording differs.
set -euo pipefail
seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
player=${PLAYER:-$root/build/bench/music/music_play_to_file}
[ -x "$player" ] || { echo "no player at $player (build first)" >&2; exit 1; }
for tool in sox lame mpg123 python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/play-under-load.XXXXXX")
loads=()
stop_loads() {
  for pid in "${loads[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loads[@]}"; do wait "$pid" 2>/dev/null || true; done
  loads=()
}
trap 'stop_loads; rm -rf "$work"' EXIT

# A sweep, so every stretch of the song differs from every other.
sox -n -r 44100 -c 2 -b 16 "$work/sweep.wav" synth "$seconds" sine 200-2000 gain -3
lame --quiet -b 320 --cbr "$work/sweep.wav" "$work/song.mp3"
mpg123 -q -s "$work/song.mp3" > "$work/reference.raw"

busy=$(( 3 * $(nproc) ))
for _ in $(seq 1 "$busy"); do
  bash -c 'while :; do :; done' &
  loads+=($!)
done
echo "playing $seconds s under $busy busy loops on $(nproc) cores..."
start=$(date +%s)
status=0
"$player" "$work/song.mp3" "$work/played.raw" || status=$?
stop_loads
echo "played in $(( $(date +%s) - start )) s; player exit status $status"

# The device plays silence before and after the song: compare from each file's first sound.
python3 - "$work/reference.raw" "$work/played.raw" <<'PY' || status=1
import sys
reference = open(sys.argv[1], "rb").read()
played = open(sys.argv[2], "rb").read()
def first_sound(pcm):
    nonzero = len(pcm) - len(pcm.lstrip(b"\0"))
    return nonzero - nonzero % 4
r, p = first_sound(reference), first_sound(played)
song = reference[r:]
heard = played[p:p + len(song)]
if heard == song:
    print("recording equal to the reference: %.1f s of audio" % (len(song) / 176400))
    sys.exit(0)
diff = next((i for i in range(min(len(song), len(heard))) if song[i] != heard[i]), min(len(song), len(heard)))
print("recording differs from the reference at %.3f s (%d of %d bytes heard)" % (diff / 176400, len(heard), len(song)))
sys.exit(1)
PY
exit "$status"
