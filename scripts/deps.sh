#!/usr/bin/env bash
# Makes sure the Debian packages cupful builds against are installed, and installs the
# missing ones. Quiet when nothing is missing.
#
#   scripts/deps.sh            check and install
#   scripts/deps.sh PKG...     the same, with more packages (the web build's toolchain)
#   source scripts/deps.sh     the same, from another script (returns instead of exiting)
#
# As root it runs apt-get itself, otherwise through sudo when there is one; failing both it
# prints the command to run and fails.

cupful_deps_packages=(
  cmake
  ninja-build
  g++
  pkg-config
  # Debian's Box2D: only bench/box2d's comparison links it (the game's is built from Debian's
  # source by scripts/native-libs).
  libbox2d-dev
  # SDL2, SDL2_ttf, SDL2_mixer, FreeType and HarfBuzz are built from Debian's source packages
  # (scripts/native-libs; dpkg-dev and xz-utils unpack them); libsdl2-dev brings the headers of
  # the video and audio backends SDL's build compiles in (X11, Wayland, PulseAudio, ALSA, …).
  # Debian's libSDL2 itself is never linked.
  libsdl2-dev
  dpkg-dev
  xz-utils
  libglm-dev
  nlohmann-json3-dev
  libsqlite3-dev
  libstb-dev
  fonts-dejavu-core
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # The fuzz build: clang, libFuzzer and clang's sanitizer runtimes (which Debian only
  # recommends with clang, and recommended packages are not installed here).
  clang
  libfuzzer-14-dev
  libclang-rt-14-dev
  python3
)

cupful_deps() {
  local missing=() pkg status
  for pkg in "${cupful_deps_packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null || true)
    if [[ "$status" != *"install ok installed"* ]]; then
      missing+=("$pkg")
    fi
  done
  ((${#missing[@]} == 0)) && return 0

  # The same command on every path, so every path installs the same set.
  local -a install=(install -y --no-install-recommends "${missing[@]}")
  local -a apt
  if ((EUID == 0)); then
    apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    apt=(sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  else
    echo "deps: missing packages: ${missing[*]}" >&2
    echo "deps: cannot install them (not root, and no sudo); as root, run:" >&2
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get ${install[*]}" >&2
    return 1
  fi
  echo "deps: installing missing packages: ${missing[*]}" >&2

  # Fresh machines often come with no package lists at all: fetch them first then;
  # otherwise try with the lists there are and refresh only if that fails.
  if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
    "${apt[@]}" update || return 1
  fi
  if ! "${apt[@]}" "${install[@]}"; then
    echo "deps: install failed; refreshing the package lists and trying again" >&2
    "${apt[@]}" update || return 1
    "${apt[@]}" "${install[@]}" || {
      echo "deps: could not install: ${missing[*]}" >&2
      return 1
    }
  fi
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  cupful_deps_packages+=("$@")
  cupful_deps
else
  cupful_deps
fi
