# Shared by ./run, ./test and .ci/run: installs what a command needs, then
# configures and builds one tree. Sourced, not run.
# What the program and its demo ROMs need (./run).
plen_run_packages="cmake ninja-build g++ pkg-config zlib1g-dev libsdl2-dev z80asm"
# What the tests and benchmarks add (./test): GoogleTest, Google Benchmark,
# z80dasm (the disassembler's test compares with it), zip (zip fixtures),
# python3 (frame_cost's test) and git (the test of the README's commands
# clones the checkout). The tests of real windows (they skip without them):
# an X server of their own, xdotool for keys and window lookups, xwd (in
# x11-apps) for window dumps, xprop (in x11-utils) for window properties,
# and a window manager (openbox) with wmctrl to ask it for a maximise.
plen_test_packages="libgtest-dev libgmock-dev libbenchmark-dev z80dasm zip python3 git
  xvfb xdotool x11-apps x11-utils openbox wmctrl"

# plen_install_packages <packages...>: installs those not installed yet.
plen_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "PLEN needs these Debian packages, and there is no apt-get to install them: ${missing[*]}" >&2
    return 1
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "PLEN needs these packages: as root, run apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "installing: ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# plen_build <build dir> [extra cmake arguments...]
# PLEN_CMAKE_ARGS in the environment adds arguments to every tree (CI asks for
# -DPLEN_WERROR=ON so); plen_build_targets, when set, names the targets to
# build instead of all; CMAKE_BUILD_PARALLEL_LEVEL, when set, the jobs.
# Each configure states every PLEN_ option of CMakeLists.txt (its default
# unless asked otherwise) and the build type: cmake keeps cached options that
# a later call leaves out, so this way none keeps a value asked before, and a
# tree asked for other options is configured again in place, keeping what
# is built. Other compilers or other arguments configure it afresh.
plen_build() {
  local dir=$1
  shift
  # shellcheck disable=SC2206 # the variable holds words, split on purpose
  local extra=(${PLEN_CMAKE_ARGS-})
  local defaults
  defaults=$(sed -n 's/^option(\(PLEN_[A-Z_]*\) "[^"]*" \(ON\|OFF\))$/-D\1=\2/p' "$plen_root/CMakeLists.txt")
  # shellcheck disable=SC2206 # one option a word
  set -- $defaults -DCMAKE_BUILD_TYPE=Release "${extra[@]}" "$@"
  local key="CC=${CC-} CXX=${CXX-}"
  local a
  for a in "$@"; do
    case $a in
      -DPLEN_*=* | -DCMAKE_BUILD_TYPE=*) ;;
      *) key+=" $a" ;;
    esac
  done
  local stamp="$dir/plen-configured-with"
  local was_key="" was_args=""
  if [ -f "$dir/build.ninja" ] && [ -f "$stamp" ]; then
    was_key=$(sed -n 1p "$stamp")
    was_args=$(sed -n 2p "$stamp")
  fi
  if [ "$was_key" != "$key" ] || [ "$was_args" != "$*" ]; then
    local fresh=()
    [ "$was_key" != "$key" ] && [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
    rm -f "$stamp"
    cmake "${fresh[@]}" -S "$plen_root" -B "$dir" -G Ninja "$@" >&2 || return 1
    printf '%s\n%s\n' "$key" "$*" > "$stamp"
  fi
  # shellcheck disable=SC2086 # target names, split on purpose
  cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ${plen_build_targets:+--target $plen_build_targets} >&2
}
