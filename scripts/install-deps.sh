#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Brenvolada needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

# jackd2 asks about realtime limits while installing; answer it up front so the install never stops.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections

# Another apt or unattended-upgrades run may hold the dpkg lock for a while: wait for it.
APT=(apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)

$SUDO "${APT[@]}" update
DEBIAN_FRONTEND=noninteractive $SUDO "${APT[@]}" install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ca-certificates \
  qt6-base-dev librtmidi-dev libfluidsynth-dev timgm6mb-soundfont \
  jackd2 libjack-jackd2-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev "$@"
