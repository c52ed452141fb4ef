#!/usr/bin/env bash
# The installer's three jobs on a 1 GB payload of 10,000 entries (the pack format's limit, root
# and folders included), each timed beside its peer in the same run, alternating, each run on
# fresh copies in a private home; prints the median of each and their ratio:
#   build      `setup --unattended /pack` (the builder: test.exe from the folder beside it)  vs  `tar -cf`
#   install    `setup --unattended` of that test.exe (its SHA-256 checked before anything is written)  vs  `tar -xf`
#   uninstall  the uninstaller's second phase (`uninstallsecond.exe --unattended /uninstallsecond`,
#              the part that removes the files; the first phase only copies the program and waits a
#              fixed second before it starts it, printed apart)  vs  `rm -rf` of the same tree as tar
#              wrote it, and apart  vs  `rm -rf` of a second installation (the tree as the
#              installer wrote it: its files, made unnamed and named when whole, take longer to
#              remove than tar's, for rm too)
# Before any figure counts, each job is checked to have done the whole work: the built pack
# verifies, the installed tree equals the payload byte for byte, the uninstalled tree is gone.
#   bench/setup/suite_vs_tar.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-5}
bare="$build/assets/payload/stage/setup"
packtool="$build/dist/packtool"
[ -x "$bare" ] && [ -x "$packtool" ] || { echo "build the setup and packtool targets first" >&2; exit 1; }

work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/suite-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# The tree: Bench/installparam.txt, 40 folders of 248 files of 32 to 117 KiB, four 65 MB files.
maker="$work/maker"
tree="$maker/Bench"
mkdir -p "$tree/large"
printf 'Title:Bench\r\nversion:1.0\r\n' > "$tree/installparam.txt"
for i in $(seq 1 40); do
  mkdir -p "$tree/group$i"
  for j in $(seq 1 8); do
    size=$((32768 + (i * 8 + j) * 257))
    head -c $((31 * size)) /dev/urandom | split -b $size -a 2 - "$tree/group$i/f${j}_"
  done
done
for i in 1 2 3 4; do head -c 65000000 /dev/urandom > "$tree/large/blob$i.bin"; done
cp "$bare" "$maker/setup"
entries=$(( $(find "$tree" | wc -l) ))
bytes=$(du -sb "$tree" | cut -f1)
echo "payload: $entries entries (the folder itself included), $((bytes / 1000000)) MB, $runs runs of each"

# A private home per run: the installation's every write stays inside it.
in_home() {  # $1 home folder, then the command
  local h=$1; shift
  mkdir -p "$h"/{home,config,data,cache,system}
  HOME="$h/home" XDG_CONFIG_HOME="$h/config" XDG_DATA_HOME="$h/data" XDG_CACHE_HOME="$h/cache" \
    TESSALY_SYSTEM_DIR="$h/system" TESSALY_DESKTOP_DIR="$h/home/Desktop" "$@"
}
timed() {  # $1 file that gets the ns taken, then the command
  local out=$1; shift
  local start=$(now)
  "$@" >/dev/null
  echo $(( $(now) - start )) >> "$out"
}
installed() { echo "$1/home/.local/opt/Tessaly/Bench"; }

# Checked once: the builder's pack verifies, the installation is the tree, the uninstaller
# leaves nothing of it.
(cd "$maker" && in_home "$work/h0" ./setup --unattended /pack >/dev/null)
"$packtool" verify "$maker/test.exe" | grep -q "SHA-256 and checksums match" \
  || { echo "the built pack does not verify" >&2; exit 1; }
mv "$maker/test.exe" "$work/installer"
in_home "$work/h0" "$work/installer" --unattended --quiet
diff -r "$tree" "$(installed "$work/h0")" -x Uninstall.exe -x uninstall.exe -x Bench.desktop >/dev/null \
  || { echo "the installed tree differs from the payload" >&2; exit 1; }
cp "$(installed "$work/h0")/Uninstall.exe" "$work/h0/second.exe"
in_home "$work/h0" "$work/h0/second.exe" --unattended /uninstallsecond >/dev/null
[ ! -e "$(installed "$work/h0")" ] || { echo "the uninstaller left the installation folder" >&2; exit 1; }
rm -rf "$work/h0" "$maker/test.exe"

for i in $(seq "$runs"); do
  h="$work/h$i"
  sync
  (cd "$maker" && timed "$work/build.times" in_home "$h" ./setup --unattended /pack)
  rm -f "$maker/test.exe"; sync
  timed "$work/tar-c.times" tar -C "$maker" -cf "$work/bench.tar" Bench
  sync
  timed "$work/install.times" in_home "$h" "$work/installer" --unattended --quiet
  mkdir -p "$work/x$i"; sync
  timed "$work/tar-x.times" tar -C "$work/x$i" -xf "$work/bench.tar"
  in_home "$h.peer" "$work/installer" --unattended --quiet
  cp "$(installed "$h")/Uninstall.exe" "$h/second.exe"; sync
  timed "$work/uninstall.times" in_home "$h" "$h/second.exe" --unattended /uninstallsecond
  [ ! -e "$(installed "$h")" ] || { echo "run $i: the uninstaller left the installation folder" >&2; exit 1; }
  sync
  timed "$work/rm.times" rm -rf "$work/x$i/Bench"
  sync
  timed "$work/rm-installed.times" rm -rf "$(installed "$h.peer")"
  rm -rf "$h" "$h.peer" "$work/x$i" "$work/bench.tar"
done

# The whole two-phase uninstall once, for its fixed wait.
in_home "$work/hw" "$work/installer" --unattended --quiet
start=$(now)
in_home "$work/hw" "$(installed "$work/hw")/uninstall.exe" --unattended >/dev/null
whole=$(( $(now) - start ))

report() {  # $1 label, $2 ours, $3 peer label, $4 peer
  awk -v a="$(median < "$work/$2.times")" -v b="$(median < "$work/$4.times")" -v l="$1" -v p="$3" 'BEGIN {
    printf "%-10s %9.1f ms   %-8s %9.1f ms   ratio %.2f\n", l, a / 1e6, p, b / 1e6, a / b
  }'
}
report build build "tar -c" tar-c
report install install "tar -x" tar-x
report uninstall uninstall "rm -rf" rm
report uninstall uninstall "rm -rf of an installed copy" rm-installed
printf "(the whole two-phase uninstall, its first phase's fixed second included: %.1f ms)\n" \
  "$(awk -v w=$whole 'BEGIN { print w / 1e6 }')"
echo "(targets: each ratio 1.0 or less; the uninstall's against tar's tree)"
