#!/usr/bin/env bash
# Builds the programs, starts the virtual printer on a pseudo-terminal mapped to COM1 and
# on TCP 127.0.0.1:9100, and talks to it through COM1 and then through Wi-Fi (TCP).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target mst mst-sim >/dev/null
run=$(mktemp -d)
./build/bin/mst-sim --pty-link "$run/printer" --tcp 127.0.0.1:9100 --emulation cpcl --model RX-D4 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$run"' EXIT
for _ in $(seq 50); do [ -e "$run/printer" ] && break; sleep 0.1; done
echo "== mst probe over COM1 (mapped to the virtual printer's pseudo-terminal)"
./build/bin/mst --port COM1 --map "COM1=$run/printer" probe
echo "== mst probe over Wi-Fi (TCP 127.0.0.1:9100)"
./build/bin/mst --port tcp:127.0.0.1:9100 --json probe
