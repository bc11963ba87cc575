# shellcheck shell=bash
# Sourced by the scripts that install what they need on Debian:
#
#   source scripts/lib/install-missing.sh
#   install_missing PACKAGE...
#
# Installs, with apt-get, those of the packages that dpkg does not list as
# installed, and nothing when every one is there. It says what it installs
# ("Installing: ..."), runs apt-get update before its first install only, and
# asks for no recommended packages and no questions. Not as root, it runs
# apt-get through sudo.

install_missing_updated=0

install_missing() {
  local missing=() as_root=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  if ((!install_missing_updated)); then
    "${as_root[@]}" apt-get update -qq
    install_missing_updated=1
  fi
  # Through env, so that sudo, which clears the environment, passes it on.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
