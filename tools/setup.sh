# Shared by ./run, ./test and .ci/run: installs what the build needs, then
# configures and builds one tree. Sourced, not run.
plen_packages="cmake ninja-build g++ clang pkg-config zlib1g-dev libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev z80asm z80dasm zip python3"
# What the tests of real windows add (./test only; they skip without them):
# an X server of their own, xdotool for keys and window lookups, xwd (in
# x11-apps) for window dumps, xprop (in x11-utils) for window properties,
# and a window manager (openbox) with wmctrl to ask it for a maximise.
plen_test_packages="xvfb xdotool x11-apps x11-utils openbox wmctrl"

# plen_install_packages [more packages...]: the build's packages and any more
# a step needs.
plen_install_packages() {
  local missing=()
  local p
  for p in $plen_packages "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# plen_build <build dir> [extra cmake arguments...]
# PLEN_CMAKE_ARGS in the environment adds arguments to every tree (CI asks for
# -DPLEN_WERROR=ON so).
# A tree configured with other arguments (or other compilers) than asked is
# configured afresh: cmake keeps cached options that a later call leaves out,
# so a plain re-run would build what was asked before.
plen_build() {
  local dir=$1
  shift
  # shellcheck disable=SC2206 # the variable holds words, split on purpose
  local extra=(${PLEN_CMAKE_ARGS-})
  set -- "${extra[@]}" "$@"
  local asked="CC=${CC-} CXX=${CXX-} -DCMAKE_BUILD_TYPE=Release $*"
  local stamp="$dir/plen-configured-with"
  if [ ! -f "$dir/build.ninja" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$asked" ]; then
    local fresh=()
    [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
    rm -f "$stamp"
    cmake "${fresh[@]}" -S "$plen_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >&2 || return 1
    printf '%s' "$asked" > "$stamp"
  fi
  cmake --build "$dir" -j "$(nproc)" >&2
}
