#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: quick when all
# of them are present. Run as root (or with sudo available).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libbox2d-dev liblua5.1-0-dev libtinyxml-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libfreetype-dev libsigc++-2.0-dev libboost-dev libglibmm-2.4-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libx11-dev libvorbis-dev libtheora-dev libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont fonts-dejavu-core
  python3-fonttools wamerican
  sox espeak-ng locales xvfb x11-apps xauth xdotool nlohmann-json3-dev rapidjson-dev valgrind strace
  clang libclang-rt-14-dev python3-clang-14
)

# One query for them all (a query a package takes as long as the install
# check of a ready machine otherwise).
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" {print $1}' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so tests can show that number parsing does
# not follow the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
