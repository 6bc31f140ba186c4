#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Kestrune.
# Idempotent: packages already present are skipped; sudo only when not root.
# With --bench, also Qmmp, which the start-up benchmark measures beside Audacious.
set -euo pipefail

PKGS=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6dbus6
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libpulse-dev
  # run: media formats (base: Ogg, Opus; good: FLAC, WavPack, Matroska, Speex, MP4; bad: AIFF;
  # libav: AAC, ALAC, APE, WMA and the AIFF demuxer the player prefers),
  # MIDI soundfont, fonts
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio gstreamer1.0-tools
  fluid-soundfont-gm
  fonts-ipafont-gothic fonts-noto-cjk
  # run: Qt's own dialogs and buttons in Japanese (qtbase_ja)
  qt6-translations-l10n
  # packaging: the .deb and its checks
  dpkg-dev desktop-file-utils
  # tests: a session manager for the end of a desktop session
  libsm-dev libice-dev
  # tests: googletest, fuzzing, benchmark comparison
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark comparison: a peer player measured in the same run
  audacious audacious-plugins
  clang libclang-rt-14-dev
  libtag1-dev
  # test environment: display, window manager, sound server, tray host, session bus
  xvfb xauth openbox x11-utils xdotool wmctrl imagemagick trayer libxcb1-dev
  pulseaudio pulseaudio-utils dbus dbus-x11 libglib2.0-bin playerctl
  # test media
  sox libsox-fmt-all lame vorbis-tools bc
)
if [ "${1:-}" = "--bench" ]; then
  # benchmarks only: a second peer player for the start-up benchmark
  PKGS+=(qmmp)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
