#!/usr/bin/env bash
# Unattended installs timed beside `tar -x` of the same tree in the same run, each run into a
# fresh private home; prints the median of each and their ratio. Two payloads:
#   - the shipped installer's (0.8 MB), with the program's start alone as its own line;
#   - a 1 GB tree (five 200 MB files and 500 small ones) packed behind the bare program, whose
#     installed copy is compared with the tree before any figure is printed.
#   bench/setup/install_vs_tar.sh [BUILD_DIR] [RUNS] [LARGE_RUNS]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-15}
large_runs=${3:-5}
setup="$build/dist/setup"
packtool="$build/dist/packtool"
tree="$build/assets/payload/stage"
[ -x "$setup" ] && [ -x "$packtool" ] && [ -d "$tree/Rillmere" ] || { echo "build the setup and packtool targets first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/setup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

install_once() {  # $1 installer, $2 run folder, $3 folder for the hives (default $2); prints ns taken
  local hives=${3:-$2}
  mkdir -p "$2"/{home,data,cache} "$hives"/{config,system}
  local start=$(now)
  HOME="$2/home" XDG_CONFIG_HOME="$hives/config" XDG_DATA_HOME="$2/data" XDG_CACHE_HOME="$2/cache" \
    TESSALY_SYSTEM_DIR="$hives/system" "$1" --unattended >/dev/null
  echo $(( $(now) - start ))
}

tar_once() {  # $1 archive, $2 folder
  mkdir -p "$2"
  local start=$(now)
  tar -C "$2" -xf "$1"
  echo $(( $(now) - start ))
}

report() {  # $1 label, $2 bytes, $3 runs, $4 setup times, $5 tar times
  awk -v s="$(median < "$4")" -v t="$(median < "$5")" -v b="$2" -v n="$3" -v l="$1" 'BEGIN {
    printf "%s: %.1f MiB, %d runs each (median)\n", l, b / 1048576, n
    printf "  setup --unattended  %9.2f ms\n", s / 1e6
    printf "  tar -x              %9.2f ms\n", t / 1e6
    printf "  ratio               %9.2f\n", s / t
  }'
}

# The shipped payload. The registry commits every write durably; a second series keeps the two
# hives in memory (/dev/shm) to show how much of the install that costs on this disk.
hives_in_memory=$(mktemp -d /dev/shm/setup-bench.XXXXXX 2>/dev/null || true)
[ -n "$hives_in_memory" ] && trap 'rm -rf "$work" "$hives_in_memory"' EXIT
tar -C "$tree" -cf "$work/payload.tar" Rillmere
: > "$work/setup.times"; : > "$work/tar.times"; : > "$work/start.times"; : > "$work/memory.times"
for i in $(seq "$runs"); do
  run="$work/run$i"
  install_once "$setup" "$run" >> "$work/setup.times"
  if [ -n "$hives_in_memory" ]; then
    install_once "$setup" "$run.m" "$hives_in_memory/run$i" >> "$work/memory.times"
    rm -rf "$run.m" "$hives_in_memory/run$i"
  fi
  # The program's start alone: the bare program, asked to build from a folder that is not there.
  mkdir -p "$run/empty"
  start=$(now)
  (cd "$run/empty" && "$tree/setup" --unattended /packdat >/dev/null 2>&1) || true
  echo $(( $(now) - start )) >> "$work/start.times"
  tar_once "$work/payload.tar" "$run/tar" >> "$work/tar.times"
  rm -rf "$run"
done
report "shipped payload" "$(du -sb "$tree/Rillmere" | cut -f1)" "$runs" "$work/setup.times" "$work/tar.times"
awk -v p="$(median < "$work/start.times")" -v t="$(median < "$work/tar.times")" \
    -v m="$( [ -s "$work/memory.times" ] && median < "$work/memory.times" || echo 0)" 'BEGIN {
  if (m > 0) printf "  hives in memory     %9.2f ms (ratio %.2f)\n", m / 1e6, m / t
  printf "  program start alone %9.2f ms (Qt and its libraries loading)\n", p / 1e6
}'

# The 1 GB payload.
big="$work/big/Bench"
mkdir -p "$big"
printf 'Title:Bench\r\nversion:1.0\r\n' > "$big/installparam.txt"
for i in 1 2 3 4 5; do head -c 200000000 /dev/urandom > "$big/large$i.bin"; done
for i in $(seq 500); do
  mkdir -p "$big/small/$((i % 20))"
  head -c $((1024 + i * 37)) /dev/urandom > "$big/small/$((i % 20))/file$i.dat"
done
"$packtool" create "$big" "$work/big.pck" >/dev/null
cat "$tree/setup" "$work/big.pck" > "$work/big-setup"
chmod +x "$work/big-setup"
rm "$work/big.pck"
tar -C "$work/big" -cf "$work/big.tar" Bench

# Checked once, before any timing: the installation is the whole tree, byte for byte.
install_once "$work/big-setup" "$work/check" >/dev/null
diff -r "$big" "$work/check/home/.local/opt/Tessaly/Bench" -x Uninstall.exe -x uninstall.exe -x 'Bench.desktop' >/dev/null \
  || { echo "the installed tree differs from the payload" >&2; exit 1; }
rm -rf "$work/check"

: > "$work/big-setup.times"; : > "$work/big-tar.times"
for i in $(seq "$large_runs"); do
  run="$work/big-run$i"
  install_once "$work/big-setup" "$run" >> "$work/big-setup.times"
  rm -rf "$run"
  tar_once "$work/big.tar" "$run" >> "$work/big-tar.times"
  rm -rf "$run"
done
report "1 GB payload" "$(du -sb "$big" | cut -f1)" "$large_runs" "$work/big-setup.times" "$work/big-tar.times"
echo "  (target: 1.0 or less, the payload's digest checked)"
