#!/bin/sh
# Runs inside a private network namespace that the test made (unshare -n): a veth pair leads
# to a second namespace where mst-sim plays the devices, bound to all of that namespace's
# addresses on the real ports; mst runs here, once for each line of COMMANDS (its arguments),
# with the real broadcast address and ports. Nothing leaves these two namespaces.
#
# netns_run.sh BIN_DIR WORK_DIR PRINTERS MODULES COMMANDS
# Writes WORK_DIR/ns (this namespace), addrs (its IPv4 addresses), sim.out, sim.err and, per
# command N (from 1), mst.N.out, mst.N.err, mst.N.rc.
set -eu
BIN=$1
WORK=$2
PRINTERS=$3
MODULES=$4
COMMANDS=$5

ip link set lo up
ip link add va type veth peer name vb
ip addr add 10.77.0.1/24 dev va
ip link set va up
# A LAN's default route: the limited broadcast leaves through it.
ip route add default dev va

# The devices' namespace: it configures its end of the pair once it has arrived there.
unshare -n sh -c '
  i=0
  while ! ip link show vb >/dev/null 2>&1; do i=$((i + 1)); [ $i -lt 400 ] || exit 1; sleep 0.02; done
  ip link set lo up
  ip addr add 10.77.0.2/24 dev vb
  ip link set vb up
  exec "$0" --lan --netprn-udp 0.0.0.0:61001 --netprn-count "$1" --netmod-udp 0.0.0.0:50005 --netmod-count "$2"
' "$BIN/mst-sim" "$PRINTERS" "$MODULES" >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM=$!
trap 'kill $SIM 2>/dev/null || true' EXIT
i=0
while [ "$(readlink /proc/$SIM/ns/net)" = "$(readlink /proc/self/ns/net)" ]; do
  i=$((i + 1)); [ $i -lt 400 ] || { echo "the devices' namespace was not made" >&2; exit 1; }
  sleep 0.02
done
ip link set vb netns "$SIM"
i=0
while [ "$(grep -c listening "$WORK/sim.out" 2>/dev/null || true)" -lt 2 ]; do
  i=$((i + 1)); [ $i -lt 500 ] || { echo "mst-sim did not start" >&2; cat "$WORK/sim.err" >&2; exit 1; }
  sleep 0.02
done

readlink /proc/self/ns/net >"$WORK/ns"
ip -o -4 addr show >"$WORK/addrs"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  eval "set -- $line"
  rc=0
  (cd "$WORK" && "$BIN/mst" "$@") >"$WORK/mst.$n.out" 2>"$WORK/mst.$n.err" || rc=$?
  echo "$rc" >"$WORK/mst.$n.rc"
done <"$COMMANDS"
