#!/usr/bin/env bash
# Unattended install of the shipped installer's payload into a fresh private home, timed
# beside `tar -x` of the same tree in the same run. Prints the median of each and their ratio.
#   bench/setup/install_vs_tar.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-15}
setup="$build/dist/setup"
tree="$build/assets/payload/stage"
[ -x "$setup" ] && [ -d "$tree/Rillmere" ] || { echo "build the setup target first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/setup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -C "$tree" -cf "$work/payload.tar" Rillmere
bytes=$(du -sb "$tree/Rillmere" | cut -f1)

now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# The registry commits every write durably; a second series keeps the two hives in memory
# (/dev/shm) to show how much of the install that costs on this disk.
hives_in_memory=$(mktemp -d /dev/shm/setup-bench.XXXXXX 2>/dev/null || true)
[ -n "$hives_in_memory" ] && trap 'rm -rf "$work" "$hives_in_memory"' EXIT

install_once() {  # $1 run folder, $2 folder for the hives
  mkdir -p "$1"/{home,data,cache,tar} "$2"/{config,system}
  start=$(now)
  HOME="$1/home" XDG_CONFIG_HOME="$2/config" XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache" \
    TESSALY_SYSTEM_DIR="$2/system" "$setup" --unattended >/dev/null
  echo $(( $(now) - start ))
}

: > "$work/setup.times"
: > "$work/start.times"
: > "$work/memory.times"
: > "$work/tar.times"
for i in $(seq "$runs"); do
  home="$work/run$i"
  install_once "$home" "$home" >> "$work/setup.times"
  if [ -n "$hives_in_memory" ]; then
    install_once "$home.m" "$hives_in_memory/run$i" >> "$work/memory.times"
    rm -rf "$home.m" "$hives_in_memory/run$i"
  fi

  # The program's start alone: the bare program, asked to build from a folder that is not there.
  mkdir -p "$home/empty"
  start=$(now)
  (cd "$home/empty" && "$tree/setup" --unattended /packdat >/dev/null 2>&1) || true
  echo $(( $(now) - start )) >> "$work/start.times"

  start=$(now)
  tar -C "$home/tar" -xf "$work/payload.tar"
  echo $(( $(now) - start )) >> "$work/tar.times"
  rm -rf "$home"
done

setup_ns=$(median < "$work/setup.times")
tar_ns=$(median < "$work/tar.times")
start_ns=$(median < "$work/start.times")
memory_ns=$( [ -s "$work/memory.times" ] && median < "$work/memory.times" || echo 0)
awk -v s="$setup_ns" -v t="$tar_ns" -v m="$memory_ns" -v p="$start_ns" -v b="$bytes" -v n="$runs" 'BEGIN {
  printf "payload %.1f MiB, %d runs each (median)\n", b / 1048576, n
  printf "setup --unattended  %8.2f ms\n", s / 1e6
  printf "tar -x              %8.2f ms\n", t / 1e6
  printf "ratio               %8.2f (target 1.5 or less)\n", s / t
  if (m > 0) printf "hives in memory     %8.2f ms (ratio %.2f)\n", m / 1e6, m / t
  printf "program start alone %8.2f ms (Qt and its libraries loading)\n", p / 1e6
}'
