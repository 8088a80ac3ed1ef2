#!/usr/bin/env bash
# Installs every Debian package that building, running and testing MobileSetupTool needs.
# Run as root (or through sudo) on a fresh Debian 12 machine.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ccache \
  clang libclang-rt-14-dev clang-tidy \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libssl-dev libcups2-dev libcli11-dev nlohmann-json3-dev libvalijson-dev \
  qt6-base-dev libqt6svg6-dev qt6-qpa-plugins qt6-translations-l10n libxcb1-dev \
  cups-daemon cups-client \
  wpasupplicant iproute2 util-linux procps python3 \
  xvfb xauth x11-utils imagemagick fonts-nanum fontconfig dbus-daemon \
  python3-jsonschema ansible-core help2man lintian >/dev/null
echo "setup: packages installed"
