#!/usr/bin/env bash
# Builds the programs, starts the virtual printer on a pseudo-terminal mapped to COM1, on
# TCP 127.0.0.1 and as a fake USB printer, and opens the desktop application with COM1 mapped
# to it, so that "Open Port" works at once (USB and Wi-Fi at the printed address work too).
# Without a display it says so and makes the same connections with mst probe over COM1,
# Wi-Fi (TCP) and USB.
# MST_BUILD_DIR chooses the build folder (default: build); MST_DEMO_TCP the TCP address
# (default 127.0.0.1:9100; 127.0.0.1:0 takes any free port).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MST_BUILD_DIR:-build}
tcp=${MST_DEMO_TCP:-127.0.0.1:9100}
cmake -S . -B "$build" -G Ninja >/dev/null
display=${DISPLAY:-}${WAYLAND_DISPLAY:-}
targets=(mst mst-sim)
[ -n "$display" ] && targets+=(mobilesetuptool)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
run=$(mktemp -d)
sim=
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT
"$build/bin/mst-sim" --pty-link "$run/printer" --tcp "$tcp" --usb-root "$run/usb" \
  --emulation cpcl --model RX-D4 >"$run/ready" 2>"$run/errors" &
sim=$!
# The simulator prints one ready line per transport; wait (bounded) for all three.
for _ in $(seq 100); do
  [ "$(grep -c -E '^(pty|tcp|usb):' "$run/ready" 2>/dev/null)" = 3 ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$run/errors" >&2; exit 1; }
  sleep 0.1
done
if [ "$(grep -c -E '^(pty|tcp|usb):' "$run/ready")" != 3 ]; then
  echo "demo: the virtual printer did not start" >&2; cat "$run/errors" >&2; exit 1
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
