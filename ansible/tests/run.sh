#!/usr/bin/env bash
# The collection against shops on this machine, with ansible-core and
# connection: local: three demo shops of the program (--simulate), each kept
# in a data folder of its own, and, where a network namespace can be made, a
# checker-sim shop on real UDP with the real ports. Nothing leaves the machine.
#
#   ansible/tests/run.sh CHECKERCONF_CLI CHECKER_SIM
#
# ctest runs it (tests/CMakeLists.txt); it needs ansible-core, which
# scripts/setup installs, and root for the namespace case only.
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 CHECKERCONF_CLI CHECKER_SIM" >&2; exit 64; }
cli=$(realpath "$1")
checker_sim=$(realpath "$2")
collection=$(cd "$(dirname "$0")/.." && pwd)
command -v ansible-playbook >/dev/null ||
  { echo "FAIL: ansible-playbook is missing: scripts/setup installs ansible-core" >&2; exit 1; }

work=$(mktemp -d)
netns_tool=""
netns_lan=""
sim_pid=""
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  [[ -z $netns_tool ]] || "$netns_lan_script" down >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# --- the collection where Ansible looks for it, and Ansible kept in the work folder
mkdir -p "$work/collections/ansible_collections/checkerconf"
cp -r "$collection" "$work/collections/ansible_collections/checkerconf/shop"
export ANSIBLE_COLLECTIONS_PATH="$work/collections"
export ANSIBLE_HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-tmp"
export ANSIBLE_REMOTE_TEMP="$work/ansible-remote-tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_LOCALHOST_WARNING=0
export PATH="$(dirname "$cli"):$PATH"
playbooks="$collection/playbooks"
reports="$work/reports"

# --- the shops: each demo shop starts as its seed and lives on in its data folder
seed() { # SHOP JSON
  mkdir -p "$work/$1/data/checkerconf"
  printf '%s\n' "$2" >"$work/$1/data/checkerconf/sklep-demonstracyjny.json"
}
two_line() { echo "{\"mac\": \"$1\", \"ip\": \"$2\"}"; }
seed shop-a "{\"checkers\": [$(two_line 2.0.0.3.0.1 192.168.1.20), $(two_line 2.0.0.3.0.2 192.168.1.21),
  {\"mac\": \"2.0.0.3.0.3\", \"ip\": \"192.168.1.22\", \"type\": \"2\"},
  {\"mac\": \"2.0.0.3.0.4\", \"ip\": \"192.168.1.23\", \"password\": \"sklep24\"}]}"
seed shop-b "{\"checkers\": [$(two_line 2.0.0.4.0.1 192.168.1.20), $(two_line 2.0.0.4.0.2 192.168.1.21),
  {\"mac\": \"2.0.0.4.0.3\", \"ip\": \"192.168.1.22\", \"password\": \"sklep24\"},
  {\"mac\": \"2.0.0.4.0.4\", \"ip\": \"192.168.1.23\", \"password\": \"kasa2026\"}]}"
seed shop-c "{\"checkers\": [$(two_line 2.0.0.5.0.1 192.168.1.30), $(two_line 2.0.0.5.0.2 192.168.1.31),
  {\"mac\": \"2.0.0.5.0.3\", \"ip\": \"192.168.1.32\", \"type\": \"2\", \"threeLineMode\": true},
  {\"mac\": \"2.0.0.5.0.4\", \"ip\": \"192.168.1.33\", \"password\": \"kasa2026\"}]}"
printf 'sklep24\nkasa2026\n' >"$work/passwords"
cp "$work/passwords" "$work/shop-b/passwords"
cp "$work/passwords" "$work/shop-c/passwords"

# shop-a's program through a wrapper that notes its arguments and whether it
# was given a password in its environment.
cat >"$work/shop-a/cli" <<EOT
#!/bin/sh
echo "\$*" >>"$work/shop-a/arguments"
[ -n "\${CHECKERCONF_PASSWORD:-}" ] && echo password >>"$work/shop-a/environment"
exec "$cli" "\$@"
EOT
chmod +x "$work/shop-a/cli"

shop_vars() { # SHOP
  cat <<EOT
    $1:
      checkerconf_simulate: true
      checkerconf_environment: {HOME: "$work/$1", XDG_DATA_HOME: "$work/$1/data"}
EOT
}
{
  cat <<EOT
shops:
  vars:
    ansible_connection: local
    new_server: 192.168.1.10
  hosts:
EOT
  shop_vars shop-a
  echo "      checkerconf_cli: \"$work/shop-a/cli\""
  echo "      checkerconf_password: sklep24"
  for shop in shop-b shop-c; do
    shop_vars $shop
    echo "      checkerconf_password_file: \"$work/$shop/passwords\""
  done
} >"$work/shops.yml"
shops=(shop-a shop-b shop-c)

# --- the shop on real UDP: checker-sim in a namespace of its own, the program in another
export NETNS_LAN_NAME="cc$$" NETNS_LAN_SUBNET=10.213.9
lan_subnet=$NETNS_LAN_SUBNET
netns_lan_script="$collection/../scripts/netns-lan.sh"
# What a failed "up" made, "down" takes away.
if [[ $EUID -eq 0 ]] &&
  { "$netns_lan_script" up >"$work/netns.log" 2>&1 || { "$netns_lan_script" down >/dev/null 2>&1; false; }; }; then
  netns_tool="$NETNS_LAN_NAME-tool"
  netns_lan="$NETNS_LAN_NAME-lan"
  ip netns exec "$netns_lan" "$checker_sim" --broadcast 255.255.255.255 --first-address "$lan_subnet.10" \
    --count 3 --quiet >"$work/checker-sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 100); do
    grep -q "Point the tool" "$work/checker-sim.log" && break
    kill -0 "$sim_pid" 2>/dev/null || fail "checker-sim ended: $(cat "$work/checker-sim.log")"
    sleep 0.1
  done
  grep -q "Point the tool" "$work/checker-sim.log" || fail "checker-sim did not start"
  mkdir -p "$work/shop-lan/data"
  printf '#!/bin/sh\nexec ip netns exec %s "%s" "$@"\n' "$netns_tool" "$cli" >"$work/shop-lan/cli"
  chmod +x "$work/shop-lan/cli"
  cat >>"$work/shops.yml" <<EOT
    shop-lan:
      new_server: $lan_subnet.200
      checkerconf_cli: "$work/shop-lan/cli"
      checkerconf_environment: {HOME: "$work/shop-lan", XDG_DATA_HOME: "$work/shop-lan/data"}
EOT
  shops+=(shop-lan)
else
  echo "SKIPPED: the checker-sim shop on real UDP: no network namespace can be made here" \
    "(needs root and ip netns): $(cat "$work/netns.log" 2>/dev/null)"
fi

# --- helpers
run_count=0
play() { # PLAYBOOK [ARGS...]: runs it; its output is in $log, its exit code in $rc
  run_count=$((run_count + 1))
  log="$work/run-$run_count-$(basename "$1" .yml).log"
  set +e
  ansible-playbook -i "$work/shops.yml" "$playbooks/$1" -e "checkerconf_report_dir=$reports" "${@:2}" >"$log" 2>&1
  rc=$?
  set -e
  echo "ansible-playbook $1 ${*:2}: exit $rc"
}
# The PLAY RECAP's count of FIELD (changed, failed, ...) for SHOP in $log.
recap() { # SHOP FIELD
  sed -n "/^PLAY RECAP/,\$p" "$log" | grep -E "^$1 " | grep -oE "$2=[0-9]+" | cut -d= -f2
}
expect_recap() { # SHOP FIELD VALUE
  local got
  got=$(recap "$1" "$2")
  [[ $got == "$3" ]] || fail "$1: $2=$got, expected $3 ($log):
$(cat "$log")"
}
# What the program lists in SHOP now, as JSON.
scan() { # SHOP
  if [[ $1 == shop-lan ]]; then
    XDG_DATA_HOME="$work/$1/data" "$work/shop-lan/cli" scan --json -q
  else
    XDG_DATA_HOME="$work/$1/data" HOME="$work/$1" "$cli" scan --json -q --simulate --password-file "$work/passwords"
  fi
}
# The servers of SHOP's checkers, each once, sorted.
servers() { # SHOP
  scan "$1" | python3 -c 'import json, sys; print(" ".join(sorted(set(r["server"] or "?" for r in json.load(sys.stdin)))))' ||
    fail "the scan of $1 failed"
}
servers_are() { # SHOP SERVERS
  local got
  got=$(servers "$1")
  [[ $got == "$2" ]] || { echo "$1: servers $got, expected $2" >&2; return 1; }
}
server_of() { # SHOP
  [[ $1 == shop-lan ]] && echo "$lan_subnet.200" || echo 192.168.1.10
}
backups() { # SHOP
  find "$work/$1/data/checkerconf/kopie" -name '*_stan-sklepu.json' 2>/dev/null | wc -l
}

# --- the documentation and the playbooks' syntax
for plugin in checkerconf_shop checkerconf_scan; do
  ansible-doc "checkerconf.shop.$plugin" >"$work/doc.txt" 2>"$work/doc.err" || fail "ansible-doc $plugin: $(cat "$work/doc.err")"
  [[ ! -s $work/doc.err ]] || fail "ansible-doc $plugin warns: $(cat "$work/doc.err")"
  grep -q "EXAMPLES" "$work/doc.txt" && grep -q "RETURN VALUES" "$work/doc.txt" || fail "ansible-doc $plugin: no examples or return values"
done
ansible-doc -t filter checkerconf.shop.csv_line >/dev/null 2>"$work/doc.err" && [[ ! -s $work/doc.err ]] ||
  fail "ansible-doc csv_line: $(cat "$work/doc.err")"
for playbook in new-server.yml inventory.yml; do
  play "$playbook" --syntax-check
  [[ $rc -eq 0 ]] && ! grep -q "WARNING" "$log" || fail "syntax check of $playbook: $(cat "$log")"
done

# --- check mode: every shop reports the change, none is changed, no backup is kept
declare -A servers_before
for shop in "${shops[@]}"; do servers_before[$shop]=$(servers "$shop"); done
play new-server.yml --check --diff
[[ $rc -eq 0 ]] || fail "check mode failed: $(cat "$log")"
for shop in "${shops[@]}"; do
  expect_recap "$shop" changed 1
  expect_recap "$shop" failed 0
  servers_are "$shop" "${servers_before[$shop]}" || fail "$shop was changed in check mode"
  [[ ${servers_before[$shop]} != "$(server_of "$shop")" ]] || fail "$shop holds the new server already"
  [[ $(backups "$shop") -eq 0 ]] || fail "$shop kept a backup in check mode"
done
grep -q '+    "server": "192.168.1.10"' "$log" || fail "check mode shows no diff: $(cat "$log")"

# --- the run changes every shop, each keeping its backup on its computer
play new-server.yml
[[ $rc -eq 0 ]] || fail "the run failed: $(cat "$log")"
for shop in "${shops[@]}"; do
  expect_recap "$shop" changed 2
  expect_recap "$shop" failed 0
  servers_are "$shop" "$(server_of "$shop")" || fail "$shop is not as declared after the run"
  [[ $(backups "$shop") -eq 1 ]] || fail "$shop kept $(backups "$shop") backups, expected 1"
done
python3 - "$reports/new-server.json" "${shops[@]}" <<'EOT' || fail "the report: $(cat "$reports/new-server.json")"
import json, sys
report = json.load(open(sys.argv[1]))
for shop in sys.argv[2:]:
    entry = report[shop]
    assert entry["changed"] and not entry["failed"] and entry["backup"], (shop, entry)
    assert all(c["outcome"] in ("changed", "unchanged") for c in entry["checkers"]), (shop, entry)
EOT
# The password went through the environment, never the arguments.
grep -q password "$work/shop-a/environment" || fail "shop-a's program got no password in its environment"
! grep -q sklep24 "$work/shop-a/arguments" || fail "a password was on the program's command line"

# --- a second run changes nothing and keeps no backup
play new-server.yml
[[ $rc -eq 0 ]] || fail "the second run failed: $(cat "$log")"
for shop in "${shops[@]}"; do
  expect_recap "$shop" changed 0
  expect_recap "$shop" failed 0
  [[ $(backups "$shop") -eq 1 ]] || fail "the second run kept a backup in $shop"
done

# --- a shop whose module denies the password fails alone; the others are
# changed, and so are the other checkers of that shop
printf 'sklep24\n' >"$work/shop-c/passwords"
play new-server.yml -e new_server=192.168.1.11
[[ $rc -ne 0 ]] || fail "a denied module did not fail its shop: $(cat "$log")"
expect_recap shop-c failed 1
grep -q "Brak dostępu" "$log" || fail "the program's message is not the task's: $(cat "$log")"
for shop in "${shops[@]}"; do
  [[ $shop == shop-c ]] && continue
  expect_recap "$shop" failed 0
  expect_recap "$shop" changed 2
  servers_are "$shop" 192.168.1.11 || fail "$shop was not changed beside the failing shop"
done
servers_are shop-c "192.168.1.10 192.168.1.11" || fail "shop-c: only its denied module keeps its server"

# --- the module by itself: checkers by MAC, idempotent, and check mode sends nothing
adhoc() { # ARGS-JSON
  set +e
  XDG_DATA_HOME="$work/shop-b/data" HOME="$work/shop-b" ansible shop-b -i "$work/shops.yml" \
    -m checkerconf.shop.checkerconf_shop -a "$1" "${@:2}" >"$work/adhoc.log" 2>&1
  rc=$?
  set -e
}
by_mac='{"checkers": [{"mac": "02:00:00:04:00:01", "ip": "192.168.1.40", "router": "192.168.1.1",
  "note": "Kasa 1"}],
  "simulate": true, "password_file": "'"$work/shop-b/passwords"'"}'
adhoc "$by_mac" --check
[[ $rc -eq 0 ]] && grep -q '"changed": true' "$work/adhoc.log" || fail "check mode by MAC: $(cat "$work/adhoc.log")"
scan shop-b >"$work/shop-b.scan.json" || fail "the scan of shop-b failed"
grep -q '"192.168.1.40"' "$work/shop-b.scan.json" && fail "check mode moved a checker"
grep -q '"Kasa 1"' "$work/shop-b.scan.json" && fail "check mode kept a note"
adhoc "$by_mac"
[[ $rc -eq 0 ]] && grep -q '"changed": true' "$work/adhoc.log" || fail "the change by MAC: $(cat "$work/adhoc.log")"
scan shop-b >"$work/shop-b.scan.json" || fail "the scan of shop-b failed"
grep -q '"192.168.1.40"' "$work/shop-b.scan.json" || fail "the checker was not moved"
grep -q '"note": "Kasa 1"' "$work/shop-b.scan.json" || fail "the checker's note was not kept"
adhoc "$by_mac"
[[ $rc -eq 0 ]] && grep -q '"changed": false' "$work/adhoc.log" || fail "a second change by MAC: $(cat "$work/adhoc.log")"
adhoc '{"checkers": [{"mac": "2.0.0.9.9.9", "server": "192.168.1.10"}], "simulate": true, "password_file": "'"$work/shop-b/passwords"'"}'
[[ $rc -ne 0 ]] && grep -q "Nie znaleziono sprawdzarki o MAC 2.0.0.9.9.9" "$work/adhoc.log" ||
  fail "a checker not found did not fail the task: $(cat "$work/adhoc.log")"

# --- the inventory: every checker of every shop in one CSV and one JSON
play inventory.yml
[[ $rc -eq 0 ]] || fail "the inventory failed: $(cat "$log")"
for shop in "${shops[@]}"; do scan "$shop" >"$work/$shop.scan.json" || fail "the scan of $shop failed"; done
python3 - "$reports" "$work" "${shops[@]}" <<'EOT' || fail "the inventory's files"
import csv, json, os, re, socket, sys
reports, work, shops = sys.argv[1], sys.argv[2], sys.argv[3:]
expected = set()
for shop in shops:
    for record in json.load(open(os.path.join(work, shop + ".scan.json"))):
        expected.add((shop, record["mac"], record["ip"]))
rows = list(csv.DictReader(open(os.path.join(reports, "checkers.csv"), newline="")))
records = json.load(open(os.path.join(reports, "checkers.json")))
for found in (rows, records):
    got = set((r["shop"], r["mac"], r["ip"]) for r in found)
    assert got == expected and len(found) == len(expected), (sorted(got), sorted(expected))
    for r in found:
        assert r["host"] == socket.gethostname(), r
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", r["time"]), r
print("inventory: %d checkers of %d shops" % (len(expected), len(shops)))
EOT

echo "PASS: ${#shops[@]} shops"
