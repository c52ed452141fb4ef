#!/usr/bin/env bash
# bench/saver/saver-vs-ripples.sh: the whole saver as a screen-saver daemon runs it,
# `rillmere --root`, beside XScreenSaver's `ripples -root` over the same picture, each for
# SECONDS (default 20) on its own Xvfb screen at 1280x800 and at 1920x1080, one after the
# other in the same run. The picture is the screen's background, which rillmere takes as
# its desktop, and lies in ripples' picture folder. Prints per program frames per second,
# CPU-seconds and CPU per frame, and the ratios rillmere / ripples; for rillmere also the
# share of frames that missed a 60 Hz refresh (it paces its presents to one).
#
# rillmere runs as a user gets it: on Mesa's software GL driver it draws with its own CPU
# renderer. With GL_TOO=1 (the default) a second row runs it forced onto that GL driver
# (TESSALY_RENDERER=gl), with the rasteriser's threads as the environment sets them
# (LP_NUM_THREADS, default 2 here). rillmere counts its own frames (RILLMERE_FRAME_STATS);
# ripples' frames are its screen updates (XShmPutImage or XPutImage calls), counted by a
# small preloaded library built here. CPU-seconds of both come from /proc, all threads,
# read just before the program is ended.
# RILLMERE names the saver (default: build/dist/rillmere); SIZES overrides the sizes.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
rillmere=${RILLMERE:-$root/build/dist/rillmere}
ripples=/usr/libexec/xscreensaver/ripples
sizes=${SIZES:-"1280x800 1920x1080"}
gl_too=${GL_TOO:-1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
[ -x "$rillmere" ] || { echo "no saver at $rillmere (build first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "needs Xvfb (Debian package xvfb)" >&2; exit 1; }
[ -x "$ripples" ] || { echo "no $ripples: the peer comes with xscreensaver-data (tools/setup-deps)" >&2; exit 1; }
command -v cc >/dev/null || { echo "needs a C compiler for the frame counter of ripples" >&2; exit 1; }
command -v cjpeg >/dev/null || { echo "needs cjpeg (Debian package libjpeg-turbo-progs)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/saver-vs-ripples.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The frame counter: writes its count to FRAME_COUNT_FILE when the program is terminated.
cat > "$work/count.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
static volatile unsigned long frames;
static void report(int sig) {
    char line[32];
    const char* path = getenv("FRAME_COUNT_FILE");
    int n = snprintf(line, sizeof line, "%lu\n", frames);
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    if (fd >= 0) { write(fd, line, (size_t)n); close(fd); }
    _exit(128 + sig);
}
__attribute__((constructor)) static void install(void) { signal(SIGTERM, report); }
typedef int (*put_fn)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned);
typedef int (*shm_put_fn)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int);
int XPutImage(void* d, unsigned long w, void* gc, void* im, int sx, int sy, int dx, int dy, unsigned ww, unsigned hh) {
    ++frames;
    return ((put_fn)dlsym(RTLD_NEXT, "XPutImage"))(d, w, gc, im, sx, sy, dx, dy, ww, hh);
}
int XShmPutImage(void* d, unsigned long w, void* gc, void* im, int sx, int sy, int dx, int dy, unsigned ww, unsigned hh, int e) {
    ++frames;
    return ((shm_put_fn)dlsym(RTLD_NEXT, "XShmPutImage"))(d, w, gc, im, sx, sy, dx, dy, ww, hh, e);
}
C
cc -shared -fPIC -O2 -o "$work/count.so" "$work/count.c" -ldl

# Puts a binary PPM (P6, maxval 255, no comments) on the screen's background, kept after it
# exits, so that both programs start from the same desktop.
cat > "$work/background.c" <<'C'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    FILE* f = argc > 1 ? fopen(argv[1], "rb") : NULL;
    int w = 0, h = 0, max = 0;
    if (!f || fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || max != 255 || w <= 0 || h <= 0 || fgetc(f) == EOF) return 1;
    unsigned char* rgb = malloc((size_t)w * h * 3);
    if (!rgb || fread(rgb, 3, (size_t)w * h, f) != (size_t)w * h) return 1;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    const int s = DefaultScreen(d);
    Window root = RootWindow(d, s);
    XImage* image = XCreateImage(d, DefaultVisual(d, s), (unsigned)DefaultDepth(d, s), ZPixmap, 0, NULL, (unsigned)w, (unsigned)h, 32, 0);
    if (!image || !(image->data = malloc((size_t)image->bytes_per_line * h))) return 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = rgb + ((size_t)y * w + x) * 3;
            XPutPixel(image, x, y, (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2]);
        }
    Pixmap pixmap = XCreatePixmap(d, root, (unsigned)w, (unsigned)h, (unsigned)DefaultDepth(d, s));
    XPutImage(d, pixmap, DefaultGC(d, s), image, 0, 0, 0, 0, (unsigned)w, (unsigned)h);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    XSetCloseDownMode(d, RetainPermanent);
    XCloseDisplay(d);
    return 0;
}
C
cc -O2 -o "$work/background" "$work/background.c" -lX11

# A detailed picture for ripples to ripple over, found through its own settings file.
mkdir -p "$work/home/pictures"
python3 - "$work/picture.ppm" <<'PY'
import sys
w, h = 1920, 1080
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes(((x * 8 + y) // 7 & 255, (y * 5 + x * x // 31) // 9 & 255, ((x ^ y) * 5) & 255))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rows)
PY
cjpeg -quality 90 -outfile "$work/home/pictures/picture.jpg" "$work/picture.ppm"
printf 'imageDirectory: %s\ngrabDesktopImages: False\nchooseRandomImages: True\n' "$work/home/pictures" > "$work/home/.xscreensaver"

cpu_seconds() {  # PID: user + system time of all its threads so far
  awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / tick }' "/proc/$1/stat"
}

# run NAME COMMAND...: runs it for $seconds on the current display; sets frames and cpu.
run() {
  local name=$1; shift
  "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  sleep "$seconds"
  cpu=$(cpu_seconds "$pid")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

# saver_row LABEL [ENV...]: runs rillmere --root and prints its row; sets saver_frames, saver_cpu.
saver_row() {
  local label=$1; shift
  run rillmere env "$@" RILLMERE_FRAME_STATS=1 HOME="$work/home" "$rillmere" --root
  saver_frames=$(sed -n 's/^rillmere: frames \([0-9]*\) .*/\1/p' "$work/rillmere.out")
  local late
  late=$(sed -n 's/^rillmere: frames [0-9]* late \([0-9]*\) .*/\1/p' "$work/rillmere.out")
  saver_cpu=$cpu
  [ -n "$saver_frames" ] || { echo "rillmere printed no frame count:" >&2; cat "$work/rillmere.out" >&2; exit 1; }
  [ "$saver_frames" -gt 0 ] || { echo "rillmere drew no frame at $size" >&2; exit 1; }
  awk -v size="$size" -v name="$label" -v t="$seconds" -v f="$saver_frames" -v c="$saver_cpu" -v late="$late" 'BEGIN {
    printf "%-10s %-12s %8d %8.1f %10.2f %12.2f %8.2f\n", size, name, f, f / t, c, 1000 * c / f, 100 * late / f
  }'
}

printf '%-10s %-12s %8s %8s %10s %12s %8s\n' size program frames fps cpu-s cpu-ms/frame late-%
for size in $sizes; do
  # -noreset: else the server resets when the background setter, its only client, leaves,
  # and the background goes with it.
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  "$work/background" "$work/picture.ppm" || { echo "could not set the screen's background" >&2; exit 1; }

  [ "$gl_too" = 1 ] && saver_row "rillmere-gl" TESSALY_RENDERER=gl
  saver_row rillmere

  run ripples env FRAME_COUNT_FILE="$work/ripples.frames" HOME="$work/home" LD_PRELOAD="$work/count.so" "$ripples" -root
  peer_frames=$(cat "$work/ripples.frames" 2>/dev/null || echo 0)
  peer_cpu=$cpu
  # A peer that drew nothing would make every ratio meaningless.
  [ "${peer_frames:-0}" -gt 0 ] || { echo "ripples drew no frame at $size" >&2; exit 1; }

  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=
  rm -f "$work/display"
  awk -v size="$size" -v t="$seconds" -v sf="$saver_frames" -v sc="$saver_cpu" -v pf="$peer_frames" -v pc="$peer_cpu" 'BEGIN {
    printf "%-10s %-12s %8d %8.1f %10.2f %12.2f\n", size, "ripples", pf, pf / t, pc, 1000 * pc / pf
    printf "%-10s %-12s %8s %8.2f %10.2f %12.2f   (rillmere / ripples)\n", size, "ratio", "", sf / pf, sc / pc, (sc / sf) / (pc / pf)
  }'
done
