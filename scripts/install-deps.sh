#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quiet and idempotent: it does nothing when
# every package is installed, and shows the package tool's output only when installing fails.
set -euo pipefail

packages=(
  g++ make cmake pkg-config python3 time
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  acme
  libsidplayfp-dev
  libpng-dev
  libopenmpt-dev
  goattracker
  groff-base
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo to add: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo_cmd[@]}" apt-get update -qq && "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: installing failed" >&2
  exit 1
fi
