# Sourced by tools/test and .ci/run: points every folder the suite touches at a fresh
# temporary tree and names headless drivers, so no test reaches the real home, the
# machine-wide hive, a display or a sound card.
tessaly_test_root=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-test.XXXXXX")
mkdir -p "$tessaly_test_root"/{home,config,data,cache,runtime,system}
chmod 700 "$tessaly_test_root/runtime"
export HOME="$tessaly_test_root/home"
export XDG_CONFIG_HOME="$tessaly_test_root/config"
export XDG_DATA_HOME="$tessaly_test_root/data"
export XDG_CACHE_HOME="$tessaly_test_root/cache"
export XDG_RUNTIME_DIR="$tessaly_test_root/runtime"
export TESSALY_SYSTEM_DIR="$tessaly_test_root/system"
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$tessaly_test_root/sdlaudio.raw"
export SDL_DISKAUDIODELAY=0
export QT_QPA_PLATFORM=offscreen
export LP_NUM_THREADS=2
unset DISPLAY WAYLAND_DISPLAY
trap 'rm -rf "$tessaly_test_root"' EXIT
