#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and the bundled git.
# Quiet and quick on a machine that already has everything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ pkg-config ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqt6opengl6-dev qt6-wayland libgl-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libfmt-dev libicu-dev
  zenity libglib2.0-bin git-lfs
  # dbus-launch, with which libdbus starts a session bus on an X display that has none: the start
  # is tested against it
  dbus-x11
  # the X server's answers (compositing), and a virtual display to show the program on
  libxcb1-dev xvfb xdotool scrot
  # the font that the UI framework's tests register from bytes
  fonts-dejavu-core
  # a CJK font the text system falls back to for Chinese, which the bundled fonts lack
  fonts-wqy-microhei
  # what scripts/build-git.sh needs to build git from source
  dpkg-dev zlib1g-dev libexpat1-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/scripts/build-git.sh"
