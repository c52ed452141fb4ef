#!/usr/bin/env bash
# bench/pack/pack-vs-tar.sh SIZE_MB: builds a tree of about SIZE_MB (thousands of small files
# in many folders and a few large files), then times `packtool create` against `tar -cf` and
# `packtool extract` against `tar -xf` on it in the same run. Prints the median of several
# rounds (ROUNDS, default 5), the ratios, and each program's peak memory.
# PACKTOOL names the tool (default: build/dist/packtool); WORK the scratch folder.
set -euo pipefail
size_mb=${1:?usage: pack-vs-tar.sh SIZE_MB}
rounds=${ROUNDS:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
packtool=${PACKTOOL:-$root/build/dist/packtool}
[ -x "$packtool" ] || { echo "no packtool at $packtool (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/pack-vs-tar.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The tree: 80 folders of about 100 small files (8 KiB, the last of each shorter), within
# the format's 10,000 entries, and four large files sharing the rest of the size.
tree=$work/Tree
small_folders=80
mkdir -p "$tree"
for i in $(seq 1 $small_folders); do
  mkdir -p "$tree/group$i"
  head -c $((100 * 8192 + i * 97)) /dev/urandom | split -b 8192 -a 3 - "$tree/group$i/f"
done
small_bytes=$(du -sb "$tree" | cut -f1)
large_each=$(( (size_mb * 1024 * 1024 - small_bytes) / 4 ))
[ "$large_each" -gt 0 ] || large_each=1
mkdir -p "$tree/large"
for i in 1 2 3 4; do head -c "$large_each" /dev/urandom > "$tree/large/blob$i.bin"; done
files=$(find "$tree" -type f | wc -l)
total=$(du -sb "$tree" | cut -f1)
echo "tree: $files files, $((total / 1024 / 1024)) MiB, $rounds rounds"

# run NAME CMD...: times CMD (wall clock, ns) and records its peak RSS (KiB).
declare -A times memory
run() {
  local name=$1; shift
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
  end=$(date +%s%N)
  times[$name]+="$(( (end - start) / 1000 )) "
  local rss
  rss=$(awk -F': *' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  [ "${memory[$name]:-0}" -ge "$rss" ] || memory[$name]=$rss
}

for _ in $(seq 1 "$rounds"); do
  rm -f "$work/t.pck" "$work/t.tar"
  run pack_create "$packtool" create "$tree" "$work/t.pck"
  run tar_create tar -cf "$work/t.tar" -C "$work" Tree
  rm -rf "$work/xp" "$work/xt"; mkdir -p "$work/xp" "$work/xt"
  run pack_extract "$packtool" extract "$work/t.pck" "$work/xp"
  run tar_extract tar -xf "$work/t.tar" -C "$work/xt"
done
cmp -s "$tree/large/blob1.bin" "$work/xp/Tree/large/blob1.bin" || { echo "extracted data differs" >&2; exit 1; }

median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
report() {
  local what=$1 ours theirs
  ours=$(median "${times[pack_$what]}")
  theirs=$(median "${times[tar_$what]}")
  awk -v w="$what" -v o="$ours" -v t="$theirs" -v mo="${memory[pack_$what]}" -v mt="${memory[tar_$what]}" \
    'BEGIN { printf "%-8s packtool %8.3f s  tar %8.3f s  ratio %.2f   peak RSS packtool %6d KiB  tar %6d KiB\n",
             w, o / 1e6, t / 1e6, o / t, mo, mt }'
}
report create
report extract
