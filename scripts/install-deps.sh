#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brenvolada need, and any named on
# the command line. When all of them are there already it does nothing at all: no root, no network,
# so the tests can be run again offline.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  qt6-base-dev qt6-multimedia-dev librtmidi-dev libfluidsynth-dev timgm6mb-soundfont libzip-dev
  jackd2 libjack-jackd2-dev
  libgtest-dev libgmock-dev libbenchmark-dev midicsv python3-mido libexpat1-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format desktop-file-utils appstream lintian
  "$@"
)

# One query for all of them: the names dpkg reports as installed ("ii"), then what is left over.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null | awk '$1 == "ii" {print $2}' || true)
missing=()
for package in "${packages[@]}"; do
  grep -qxF "$package" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"

# jackd2 asks about realtime limits while installing; answer it up front so the install never stops.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections

# Another apt or unattended-upgrades run may hold the dpkg lock for a while: wait for it.
APT=(apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)

$SUDO "${APT[@]}" update
DEBIAN_FRONTEND=noninteractive $SUDO "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
