#!/usr/bin/env bash
# Builds the programs, starts the virtual printer on a pseudo-terminal mapped to COM1, on
# TCP 127.0.0.1 and as a fake USB printer, and opens the desktop application with COM1 mapped
# to it, so that "Open Port" works at once (USB and Wi-Fi at the printed address work too).
# Without a display it says so and makes the same connections with mst probe over COM1,
# Wi-Fi (TCP) and USB.
#
# MST_BUILD_DIR  the build folder (default: build). A folder built before is used with the
#                generator it was made with (Ninja or Unix Makefiles); a new one gets Ninja
#                when ninja is installed.
# MST_DEMO_TCP   the virtual printer's TCP address (default 127.0.0.1:9100, or a free port
#                when 9100 is taken; 127.0.0.1:0 always takes a free port).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MST_BUILD_DIR:-build}
tcp=${MST_DEMO_TCP:-127.0.0.1:9100}
display=${DISPLAY:-}${WAYLAND_DISPLAY:-}
targets=(mst mst-sim)
[ -n "$display" ] && targets+=(mobilesetuptool)

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
echo "== configuring $build"
cmake -S . -B "$build" "${generator[@]}" >/dev/null
echo "== building ${targets[*]} in $build (a first build takes several minutes)"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

run=$(mktemp -d)
sim=
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT

# start_sim ADDRESS: the virtual printer on every transport; true once it has printed its
# three ready lines (pty, tcp, usb), false when it ended before that.
start_sim() {
  rm -rf "$run/printer" "$run/usb"
  "$build/bin/mst-sim" --pty-link "$run/printer" --tcp "$1" --usb-root "$run/usb" \
    --emulation cpcl --model RX-D4 >"$run/ready" 2>"$run/errors" &
  sim=$!
  for _ in $(seq 100); do
    [ "$(grep -c -E '^(pty|tcp|usb):' "$run/ready" 2>/dev/null)" = 3 ] && return 0
    kill -0 "$sim" 2>/dev/null || { wait "$sim" 2>/dev/null || true; sim=; return 1; }
    sleep 0.1
  done
  [ "$(grep -c -E '^(pty|tcp|usb):' "$run/ready")" = 3 ]
}

if ! start_sim "$tcp"; then
  if [ -z "${MST_DEMO_TCP:-}" ] && grep -q "in use" "$run/errors"; then
    echo "== TCP port 9100 is taken on this machine: the virtual printer listens on a free port instead"
    tcp=127.0.0.1:0
    start_sim "$tcp" || { echo "demo: the virtual printer did not start:" >&2; cat "$run/errors" >&2; exit 1; }
  else
    echo "demo: the virtual printer did not start:" >&2; cat "$run/errors" >&2
    if grep -q "in use" "$run/errors"; then
      echo "demo: MST_DEMO_TCP=$tcp is taken; MST_DEMO_TCP=127.0.0.1:0 takes a free port" >&2
    fi
    exit 1
  fi
fi
port=$(sed -n 's/^tcp: listening .*:\([0-9]*\)$/\1/p' "$run/ready")
echo "== virtual printer:"; sed 's/^/   /' "$run/ready"
if [ -n "$display" ]; then
  echo "== mobilesetuptool: COM1 is the virtual printer; choose COM1 and press \"Open Port\""
  echo "   (Wi-Fi: Printer's IP 127.0.0.1, TCP Port $port; USB works as well). Close the window to end."
  MST_USB_ROOT="$run/usb" "$build/bin/mobilesetuptool" --map "COM1=$run/printer"
  exit 0
fi
echo "== no display (DISPLAY and WAYLAND_DISPLAY are empty): the same connections through mst probe"
echo "== mst probe over COM1 (mapped to the virtual printer's pseudo-terminal)"
"$build/bin/mst" --port COM1 --map "COM1=$run/printer" probe
echo "== mst probe over Wi-Fi (TCP 127.0.0.1:$port)"
"$build/bin/mst" --port "tcp:127.0.0.1:$port" --json probe
echo "== mst probe over USB (the virtual printer's fake USB tree)"
MST_USB_ROOT="$run/usb" "$build/bin/mst" --port USB probe
