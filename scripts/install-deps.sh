#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing for those already installed.
set -euo pipefail

packages=(
  g++ make cmake pkg-config python3
  libsdl2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  acme
  libsidplayfp-dev
  goattracker
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
