#!/usr/bin/env bash
# Builds Qt 6 (qtbase) for 64-bit Windows from Debian's own source package,
# with Debian's MinGW-w64 (posix threads) and Debian's Linux Qt of the same
# version as the host tools, into a cache folder keyed by Qt's version, the
# compiler's version, the configure flags and the patches. A folder already
# there is reused; a changed key builds a new one. Prints the folder.
#   scripts/windows-qt.sh            (QRW_QT_CACHE sets the cache's parent,
#                                     QRW_JOBS the build's jobs)
set -euo pipefail
shopt -s nullglob
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${QRW_QT_CACHE:-/var/cache/quarvo}
jobs=${QRW_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
patches=$root/scripts/windows/qt

bash "$root/scripts/debian-packages.sh" g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools dpkg-dev \
  cmake ninja-build >&2

# The host tools (moc, rcc, uic, ...) must be the version the source is.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
upstream=${upstream#*:}

# Everything the libraries are built with: a change of any builds anew.
flags=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  # Dynamic OpenGL is on with OpenGL off unless the input says no.
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  # Debian's +dfsg source has no wintab headers.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_pkg_config=OFF
  -DFEATURE_dbus=ON -DFEATURE_dbus_linked=OFF
  # Qt's bundled forms of these: none has a Windows build in Debian.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
)
compiler=$($triple-g++-posix --version | head -n 1)
key=$( {
  echo "$version"; echo "$compiler"; printf '%s\n' "${flags[@]}"
  cat "$root/cmake/mingw-w64-x86_64.cmake" "$patches"/*.patch
} | sha256sum | cut -c1-16)
prefix=$cache/qt-$upstream-$triple-$key

# One build at a time; a second caller waits for it and takes its result.
mkdir -p "$cache"
exec 9>"$cache/.qt-windows.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "Building Qt $upstream for Windows into $prefix" >&2
start=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/qt-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/debian-sources.sh" >&2
# Only the CVE mends of Debian's patches; its others are for Debian's own
# Linux packaging (one turns on androiddeployqt when cross-building).
(cd "$work" && apt-get source -q --download-only "qt6-base=$version" >&2 &&
  dpkg-source --skip-patches -x ./*.dsc src >&2)
for patch in "$work"/src/debian/patches/cve-*; do
  patch -d "$work/src" -p1 --batch --forward <"$patch" >&2
done
for patch in "$patches"/*.patch; do
  patch -d "$work/src" -p1 --batch --forward <"$patch" >&2
done

cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${flags[@]}" >&2
cmake --build "$work/build" -j "$jobs" >&2
rm -rf "$prefix"
cmake --install "$work/build" >&2
touch "$prefix/.complete"
echo "Qt for Windows built in $(($(date +%s) - start)) s." >&2
echo "$prefix"
