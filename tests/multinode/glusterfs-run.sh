#!/bin/sh
# The node files on a real network file system, on one machine, by hand
# (make test runs the model of one): GlusterFS as Debian installs it.
# glusterd runs in a network namespace of its own and serves a replica
# volume on two local bricks; two more namespaces mount it through FUSE (two
# machines); the door directory is one directory of the volume, reached
# through both mounts. On it run the sixteen senders by fifty messages and
# the random fetcher kills (multinode_e2e_test's SharedDirectoryRun), once
# per configuration:
#   default      a plain "gluster volume create", "mount -t glusterfs" with no options
#   strict       the volume's caching translators off, mount timeouts 0
#   strict-nokc  the same and fopen-keep-cache=off (/usr/sbin/glusterfs started
#                directly: mount.glusterfs passes that option wrongly)
# Prints one line per run: sent / delivered / lost / repeated / died.
#   tests/multinode/glusterfs-run.sh [CONFIG...]     (default: all three)
# Needs root, ip netns, /dev/fuse and Debian's glusterfs-server and
# glusterfs-client; build first (make build); BUILD=dir picks another tree.
set -u
BUILD=${BUILD:-build}
BIN="$BUILD/tests/multinode/multinode_e2e_test"
[ -x "$BIN" ] || { echo "glusterfs-run.sh: $BIN not built (make build)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "glusterfs-run.sh: run as root" >&2; exit 2; }
for tool in glusterd gluster glusterfs ip nsenter; do
  command -v $tool >/dev/null || { echo "glusterfs-run.sh: $tool missing (apt-get install glusterfs-server glusterfs-client iproute2)" >&2; exit 2; }
done
BIN=$(readlink -f "$BIN")
CONFIGS=${*:-default strict strict-nokc}
WORK=$(mktemp -d /tmp/pirax-gluster.XXXXXX)
NET=10.77.0
SERVER=$NET.1
VOL=piraxvol

# Everything this script started, by its own records: pid files, mounts,
# namespaces and links named px-*.
cleanup() {
  for m in "$WORK"/mnt-*; do mountpoint -q "$m" 2>/dev/null && umount -l "$m"; done
  if [ -f "$WORK/run/glusterd.pid" ]; then
    ip netns exec px-srv gluster --mode=script volume stop $VOL force >/dev/null 2>&1
    for p in $(cat "$WORK"/state/vols/*/run/*.pid "$WORK"/state/*/run/*.pid "$WORK/run/glusterd.pid" 2>/dev/null); do
      kill "$p" 2>/dev/null
    done
  fi
  for n in srv a b; do
    ip netns del px-$n 2>/dev/null
    ip link del px-$n-h 2>/dev/null
  done
  ip link del pxbr0 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

fail() { echo "glusterfs-run.sh: $*" >&2; exit 1; }

# Three namespaces on one bridge: the server at .1, the machines A and B at .2 and .3.
ip link add pxbr0 type bridge && ip link set pxbr0 up || fail "no bridge"
host=1
for n in srv a b; do
  ip netns add px-$n || fail "ip netns add px-$n"
  ip link add px-$n-h type veth peer name px-$n-c
  ip link set px-$n-c netns px-$n
  ip link set px-$n-h master pxbr0 up
  ip netns exec px-$n ip addr add $NET.$host/24 dev px-$n-c
  ip netns exec px-$n ip link set px-$n-c up
  ip netns exec px-$n ip link set lo up
  host=$((host + 1))
done

# glusterd with a working directory of its own, so the machine's own
# /var/lib/glusterd is left alone.
mkdir -p "$WORK/state" "$WORK/log" "$WORK/run"
sed "s|/var/lib/glusterd|$WORK/state|" /etc/glusterfs/glusterd.vol >"$WORK/glusterd.vol"
ip netns exec px-srv glusterd -f "$WORK/glusterd.vol" -l "$WORK/log/glusterd.log" -p "$WORK/run/glusterd.pid" ||
  fail "glusterd did not start (see $WORK/log/glusterd.log)"
for i in $(seq 50); do ip netns exec px-srv gluster --mode=script volume list >/dev/null 2>&1 && break; sleep 0.2; done

g() { ip netns exec px-srv gluster --mode=script "$@"; }

for config in $CONFIGS; do
  b1="$WORK/brick-$config-1" b2="$WORK/brick-$config-2"
  A="$WORK/mnt-$config-a" B="$WORK/mnt-$config-b"
  mkdir -p "$b1" "$b2" "$A" "$B"
  # Two bricks on one server: gluster wants "force" for a replica there.
  g volume create $VOL replica 2 $SERVER:"$b1" $SERVER:"$b2" force >/dev/null || fail "volume create"
  if [ "$config" != default ]; then
    for t in stat-prefetch quick-read io-cache read-ahead write-behind open-behind readdir-ahead; do
      g volume set $VOL performance.$t off >/dev/null || fail "volume set performance.$t off"
    done
  fi
  g volume start $VOL >/dev/null || fail "volume start"
  for side in a b; do
    dir=$A; [ $side = b ] && dir=$B
    case $config in
      default) nsenter --net=/run/netns/px-$side mount -t glusterfs $SERVER:/$VOL "$dir" ;;
      strict) nsenter --net=/run/netns/px-$side mount -t glusterfs \
                -o attribute-timeout=0,entry-timeout=0,negative-timeout=0 $SERVER:/$VOL "$dir" ;;
      strict-nokc) nsenter --net=/run/netns/px-$side /usr/sbin/glusterfs --volfile-server=$SERVER --volfile-id=$VOL \
                     --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0 --fopen-keep-cache=off \
                     --log-file="$WORK/log/client-$config-$side.log" "$dir" ;;
      *) fail "no configuration $config" ;;
    esac || fail "mount $config on $side"
    for i in $(seq 50); do mountpoint -q "$dir" && break; sleep 0.2; done
  done
  mkdir -p "$A/board" || fail "the volume cannot be written"
  for i in $(seq 50); do [ -d "$B/board" ] && break; sleep 0.2; done
  echo "== $config: $(stat -f -c %T "$A"), $(g volume info $VOL | grep -c '^performance') caching options set"
  for t in SixteenSendersFiftyEach RandomFetcherKills; do
    start=$(date +%s)
    out=$(cd "$WORK" && PIRAX_SHARED_A="$A/board" PIRAX_SHARED_B="$B/board" "$BIN" --gtest_filter="SharedDirectoryRun.$t" 2>&1)
    line=$(printf '%s\n' "$out" | grep -E '^(16 x 50|[0-9]+ fetcher kills):')
    printf '%s\n' "$out" | grep -E '^sender [0-9]+ ended with' >&2
    verdict=$(printf '%s\n' "$out" | grep -qE '^\[  PASSED  \] 1 test' && echo passed || echo FAILED)
    echo "$config $t: ${line:-no figures} ($verdict, $(( $(date +%s) - start )) s)"
    [ $verdict = passed ] || printf '%s\n' "$out" | grep -v '^$' | tail -40 >&2
  done
  for dir in "$A" "$B"; do umount "$dir" || umount -l "$dir"; done
  g volume stop $VOL force >/dev/null
  g volume delete $VOL >/dev/null
done
