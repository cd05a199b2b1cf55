#!/bin/sh
# Installs every Debian package the suite needs to build, test and run.
# Safe to run again: it only calls apt-get when something is missing.
set -eu

PACKAGES="build-essential pkg-config cmake ninja-build ccache mold git
libsqlite3-dev sqlite3 libssl-dev libcurl4-openssl-dev libjsoncpp-dev zlib1g-dev libminizip-dev
libmosquitto-dev libmosquittopp-dev mosquitto mosquitto-clients
qt6-base-dev qt6-multimedia-dev libqscintilla2-qt6-dev fonts-noto-cjk fonts-wqy-zenhei fonts-dejavu-core fonts-dejavu-extra
libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
locales tzdata procps xvfb xauth dbus-daemon python3 openssl python3-aiosmtpd openbox xdotool x11-utils x11-xserver-utils imagemagick
slurm-wlm munge"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# munge's set-up runs as its own user, who must be able to enter /: a root folder that only root
# may enter (a chroot unpacked into a private temporary folder) is opened to the others.
[ $((0$(stat -c %a /) & 5)) -eq 5 ] || $SUDO chmod go+rx /
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
