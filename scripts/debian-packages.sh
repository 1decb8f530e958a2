#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet, and
# nothing when all are. An argument @FILE stands for the names in FILE, one a
# line ('#' starts a comment).
#   scripts/debian-packages.sh [package | @file]...
set -euo pipefail

names=()
for arg in "$@"; do
  if [[ $arg == @* ]]; then
    while read -r line; do
      line=${line%%#*}
      for name in $line; do names+=("$name"); done
    done < "${arg#@}"
  else
    names+=("$arg")
  fi
done

missing=()
for pkg in "${names[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
# Another script of the same run may be installing at the same time.
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends \
  "${missing[@]}"
