#!/usr/bin/env bash
# A private LAN of two network namespaces, for trying the tool against
# simulated checkers with the real ports (65535 and 1001) and the real
# broadcast address 255.255.255.255, which loopback cannot offer.
#
#   ccsim-tool  10.213.7.1/24, default route into the veth: the tool runs here
#   ccsim-lan   10.213.7.2 to 10.213.7.254 on the other end: checker-sim runs here
#
# The namespaces are linked to each other only, so nothing sent inside them
# leaves this machine. Needs root; meant for tests and trials.
#
#   scripts/netns-lan.sh up     create both namespaces and the link
#   scripts/netns-lan.sh down   remove everything that "up" created
#
# NETNS_LAN_NAME (default ccsim, at most 9 characters) and NETNS_LAN_SUBNET
# (default 10.213.7) name another such LAN, so that a test can make its own
# beside a trial's.
set -euo pipefail

readonly NAME=${NETNS_LAN_NAME:-ccsim}
readonly TOOL_NS=$NAME-tool
readonly LAN_NS=$NAME-lan
readonly TOOL_IF=$NAME-tool0
readonly LAN_IF=$NAME-lan0
readonly SUBNET=${NETNS_LAN_SUBNET:-10.213.7}
readonly FIRST_CHECKER=$SUBNET.10

fail() {
    echo "netns-lan: $*" >&2
    exit 1
}

namespace_exists() {
    ip netns list | grep -qw "^$1"
}

up() {
    namespace_exists "$TOOL_NS" && fail "already up; run '$0 down' first"
    ip netns add "$TOOL_NS"
    ip netns add "$LAN_NS"
    ip link add "$TOOL_IF" netns "$TOOL_NS" type veth peer name "$LAN_IF" netns "$LAN_NS"

    ip -n "$TOOL_NS" link set lo up
    ip -n "$TOOL_NS" addr add "$SUBNET.1/24" dev "$TOOL_IF"
    ip -n "$TOOL_NS" link set "$TOOL_IF" up
    # The tool's own broadcast needs no route, but one sent to an address given
    # with --broadcast goes where the routing table says: the veth is the only way out.
    ip -n "$TOOL_NS" route add default dev "$TOOL_IF"

    ip -n "$LAN_NS" link set lo up
    # Every other address of the subnet, so that the tool can move a checker
    # to any of them and the simulator can answer from it.
    for host in $(seq 2 254); do
        echo "address add $SUBNET.$host/24 dev $LAN_IF"
    done | ip -n "$LAN_NS" -batch -
    ip -n "$LAN_NS" link set "$LAN_IF" up

    cat <<EOT
Up. Start the checkers, then the tool, each in its namespace:
  ip netns exec $LAN_NS checker-sim --broadcast 255.255.255.255 --first-address $FIRST_CHECKER
  ip netns exec $TOOL_NS checkerconf
Remove it all with: $0 down
EOT
}

down() {
    local ns pids
    # A namespace outlives its name while a program still runs in it.
    for ns in "$TOOL_NS" "$LAN_NS"; do
        if namespace_exists "$ns"; then
            pids=$(ip netns pids "$ns" | tr '\n' ' ')
            [[ -z $pids ]] || fail "programs still run in $ns (pids $pids); stop them first"
        fi
    done
    for ns in "$TOOL_NS" "$LAN_NS"; do
        # Deleting a namespace deletes its end of the veth, and with it the pair.
        if namespace_exists "$ns"; then
            ip netns delete "$ns"
        fi
    done
    echo "Down."
}

[[ $EUID -eq 0 ]] || fail "needs root"
case "${1:-}" in
    up) up ;;
    down) down ;;
    *) fail "usage: $0 up|down" ;;
esac
