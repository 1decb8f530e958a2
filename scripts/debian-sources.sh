#!/usr/bin/env bash
# Gives each of apt's deb entries a deb-src one, so that `apt-get source`
# works, and refreshes apt's lists when it added any. Does nothing when a
# deb-src entry is there already.
#   scripts/debian-sources.sh
set -euo pipefail
shopt -s nullglob

if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
for sources in /etc/apt/sources.list.d/*.sources; do
  $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
done
if [ -f /etc/apt/sources.list ]; then
  $sudo sed -i -E 's/^deb (.*)$/deb \1\ndeb-src \1/' /etc/apt/sources.list
fi
$sudo apt-get update -q
