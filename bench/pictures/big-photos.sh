#!/usr/bin/env bash
# bench/pictures/big-photos.sh: large photos as the show loads them for a 1920 x 1080 screen,
# beside djpeg decoding the same files at the same reduced scale (and at full scale), in one
# run: 24, 61 and 200 megapixels (SIZES overrides them, as WxH words). Prints per file and
# program the wall time and the peak resident memory (/usr/bin/time), and then, for each
# file, the scene on the CPU device with frames paced to 60 Hz while the photo loads: when it
# was on the device after the show asked for it, and the longest gap between two frames.
# BENCH names the bench program (default: build/bench/pictures/bench_big_photo).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${BENCH:-$root/build/bench/pictures/bench_big_photo}
sizes=${SIZES:-"6000x4000 9504x6336 16320x12240"}
[ -x "$bench" ] || { echo "no bench program at $bench (build first)" >&2; exit 1; }
command -v cjpeg >/dev/null && command -v djpeg >/dev/null ||
  { echo "needs cjpeg and djpeg (Debian package libjpeg-turbo-progs)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/big-photos.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a command under /usr/bin/time: prints "seconds peak-MB" and the command's output.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  read -r seconds kilobytes <"$work/time"
  printf '%8.2f s %7.0f MB  %s\n' "$seconds" "$((kilobytes / 1024))" "$(head -c 120 "$work/out" | tr '\n' ' ')"
}

for size in $sizes; do
  width=${size%x*} height=${size#*x}
  photo=$work/photo-$size.jpg
  "$bench" ppm "$width" "$height" | cjpeg -quality 90 -outfile "$photo"
  megapixels=$(( (width * height + 500000) / 1000000 ))
  bytes=$(stat -c %s "$photo")
  echo "== $size ($megapixels MP, $((bytes / 1048576)) MiB JPEG)"
  printf '  %-28s' "rillmere's loader"
  line=$(measure "$bench" decode "$photo" 1920 1080)
  echo "$line"
  decoded=$(sed -n 's/.*decoded \([0-9]*\)x.*/\1/p' <<<"$line")
  eighths=$(( (decoded * 8 + width / 2) / width ))
  printf '  %-28s' "djpeg -scale $eighths/8"
  measure djpeg -scale "$eighths/8" -outfile /dev/null "$photo"
  printf '  %-28s' "djpeg (full scale)"
  measure djpeg -outfile /dev/null "$photo"
  printf '  %-28s' "scene at 60 Hz, 1920x1080"
  measure "$bench" show "$photo"
  rm -f "$photo"
done
