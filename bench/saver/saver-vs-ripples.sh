#!/usr/bin/env bash
# bench/saver/saver-vs-ripples.sh: the whole saver as users run it, beside XScreenSaver's
# `ripples -root` (a software-drawn ripple over the same picture) and `glslideshow -root` (a
# plain picture show on the same software GL), each for SECONDS (default 20) on its own Xvfb
# screen, at 1920x1080 and at 3840x2160, one after the other in the same run. The saver runs
# as a daemon runs it (`--root`) and full screen (`/s`); the picture is the screen's
# background, which rillmere takes as its desktop, and lies in the peers' picture folder.
# Prints per program frames per second, CPU-seconds, cores busy (CPU-seconds / SECONDS), CPU
# per frame and, for rillmere, the share of frames that missed their turn; then rillmere's CPU
# per frame over each peer's.
#
# rillmere draws with its own CPU renderer on Mesa's software GL driver. With GL_TOO=1 a
# further row runs `--root` forced onto that GL driver (TESSALY_RENDERER=gl). LP_NUM_THREADS
# (the GL rasteriser's threads, default 2 here) holds for everything. rillmere counts its own
# frames (RILLMERE_FRAME_STATS); the peers' frames are their screen updates (XShmPutImage,
# XPutImage, glXSwapBuffers or eglSwapBuffers calls), counted by a small preloaded library built here.
# CPU-seconds come from /proc, all threads, read just before the program is ended. The
# machine's other load shows in every row alike: compare rows of one run, not runs.
# RILLMERE names the saver (default: build/dist/rillmere); SIZES overrides the sizes, FPS adds
# `--fps N` to the saver's rows.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
rillmere=${RILLMERE:-$root/build/dist/rillmere}
ripples=/usr/libexec/xscreensaver/ripples
slideshow=/usr/libexec/xscreensaver/glslideshow
sizes=${SIZES:-"1920x1080 3840x2160"}
gl_too=${GL_TOO:-0}
fps=${FPS:+--fps $FPS}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
[ -x "$rillmere" ] || { echo "no saver at $rillmere (build first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "needs Xvfb (Debian package xvfb)" >&2; exit 1; }
[ -x "$ripples" ] || { echo "no $ripples: the peer comes with xscreensaver-data (tools/setup-deps)" >&2; exit 1; }
[ -x "$slideshow" ] || { echo "no $slideshow: the peer comes with xscreensaver-gl (tools/setup-deps)" >&2; exit 1; }
command -v cc >/dev/null || { echo "needs a C compiler for the peers' frame counter" >&2; exit 1; }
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
typedef void (*swap_fn)(void*, unsigned long);
void glXSwapBuffers(void* d, unsigned long w) {
    ++frames;
    ((swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers"))(d, w);
}
typedef unsigned (*egl_swap_fn)(void*, void*);
unsigned eglSwapBuffers(void* d, void* s) {
    ++frames;
    return ((egl_swap_fn)dlsym(RTLD_NEXT, "eglSwapBuffers"))(d, s);
}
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

# row SIZE NAME FRAMES CPU [LATE]: one line of the table.
row() {
  awk -v size="$1" -v name="$2" -v t="$seconds" -v f="$3" -v c="$4" -v late="${5:-}" 'BEGIN {
    printf "%-10s %-14s %8d %8.1f %8.2f %6.2f %12.2f %8s\n", size, name, f, f / t, c, c / t, 1000 * c / f,
      late == "" ? "" : sprintf("%.2f", 100 * late / f)
  }'
}

# saver_row LABEL MODE [ENV...]: runs rillmere in MODE and prints its row; sets frames and cpu.
saver_row() {
  local label=$1 mode=$2; shift 2
  # shellcheck disable=SC2086 # fps is a switch and its number, or nothing
  run rillmere env "$@" RILLMERE_FRAME_STATS=1 HOME="$work/home" "$rillmere" "$mode" $fps
  frames=$(sed -n 's/^rillmere: frames \([0-9]*\) .*/\1/p' "$work/rillmere.out")
  local late
  late=$(sed -n 's/^rillmere: frames [0-9]* late \([0-9]*\) .*/\1/p' "$work/rillmere.out")
  [ -n "$frames" ] || { echo "rillmere $mode printed no frame count:" >&2; cat "$work/rillmere.out" >&2; exit 1; }
  [ "$frames" -gt 0 ] || { echo "rillmere $mode drew no frame at $size" >&2; exit 1; }
  row "$size" "$label" "$frames" "$cpu" "$late"
}

# peer_row NAME PROGRAM: runs a peer on the root window and prints its row; sets frames and cpu.
peer_row() {
  run "$1" env FRAME_COUNT_FILE="$work/$1.frames" HOME="$work/home" LD_PRELOAD="$work/count.so" "$2" -root
  frames=$(cat "$work/$1.frames" 2>/dev/null || echo 0)
  # A peer that drew nothing would make every ratio meaningless.
  [ "${frames:-0}" -gt 0 ] || { echo "$1 drew no frame at $size" >&2; exit 1; }
  row "$size" "$1" "$frames" "$cpu"
}

# ratio SIZE NAME FRAMES CPU PEER PEER_FRAMES PEER_CPU: CPU per frame of one over the other.
ratio() {
  awk -v size="$1" -v name="$2" -v f="$3" -v c="$4" -v peer="$5" -v pf="$6" -v pc="$7" 'BEGIN {
    printf "%-10s %-14s cpu/frame %.2f x %s\n", size, name, (c / f) / (pc / pf), peer
  }'
}

printf '%-10s %-14s %8s %8s %8s %6s %12s %8s\n' size program frames fps cpu-s cores cpu-ms/frame late-%
for size in $sizes; do
  # -noreset: else the server resets when the background setter, its only client, leaves,
  # and the background goes with it.
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  "$work/background" "$work/picture.ppm" || { echo "could not set the screen's background" >&2; exit 1; }

  if [ "$gl_too" = 1 ]; then saver_row "rillmere-gl" --root TESSALY_RENDERER=gl; fi
  saver_row "rillmere-root" --root
  root_frames=$frames root_cpu=$cpu
  saver_row "rillmere-/s" /s
  full_frames=$frames full_cpu=$cpu
  peer_row ripples "$ripples"
  ripples_frames=$frames ripples_cpu=$cpu
  peer_row glslideshow "$slideshow"
  slideshow_frames=$frames slideshow_cpu=$cpu

  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=
  rm -f "$work/display"
  for saver in "rillmere-root $root_frames $root_cpu" "rillmere-/s $full_frames $full_cpu"; do
    # shellcheck disable=SC2086 # name, frames and CPU-seconds
    set -- $saver
    ratio "$size" "$1" "$2" "$3" glslideshow "$slideshow_frames" "$slideshow_cpu"
    ratio "$size" "$1" "$2" "$3" ripples "$ripples_frames" "$ripples_cpu"
  done
done
