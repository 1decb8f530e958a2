#!/usr/bin/env bash
# Builds the image libraries the application links, libpng, libtiff (zlib its
# only outside codec) and giflib, for 64-bit Windows: static, Release, from
# Debian's own source packages with Debian's MinGW-w64 (posix threads), into
# a cache folder keyed by the sources' versions, the compiler's version and
# the build flags. A folder already there is reused; a changed key builds a
# new one. zlib itself is Debian's libz-mingw-w64-dev, under
# /usr/x86_64-w64-mingw32. Prints the folder.
#   scripts/windows-libs.sh          (QRW_WIN_LIBS_CACHE sets the cache's
#                                     parent, QRW_JOBS the build's jobs)
#
# Found from CMake with cmake/mingw-w64-x86_64.cmake and
# -DQRW_WINDOWS_PREFIX=<folder>, by CMake's own find modules:
# - FindZLIB takes libz.dll.a, the import library of zlib1.dll, unless
#   ZLIB_USE_STATIC_LIBS is ON; PNG::PNG carries whichever it took. Wine has a
#   zlib1.dll of its own, so only Windows itself misses one not shipped.
# - FindTIFF makes TIFF::TIFF of libtiff.a alone, with no zlib behind it, and
#   reads no TiffTargets.cmake: a target linking it without PNG::PNG (whose
#   zlib lands at the link line's end) fails on inflate/deflate unless it
#   gets ZLIB::ZLIB after it, e.g. set_property(TARGET TIFF::TIFF APPEND
#   PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB).
# - FindPNG takes libpng.a, a link to libpng16.a; FindGIF takes libgif.a.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${QRW_WIN_LIBS_CACHE:-/var/cache/quarvo}
jobs=${QRW_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cc=$triple-gcc-posix

bash "$root/scripts/debian-packages.sh" gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
  dpkg-dev cmake ninja-build make >&2
bash "$root/scripts/debian-sources.sh" >&2

# Everything the libraries are built with: a change of any builds anew.
# zlib is pinned to its static form, which the libraries' exports record.
png_flags=(
  -DCMAKE_BUILD_TYPE=Release -DZLIB_USE_STATIC_LIBS=ON
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
  -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=ON
)
tiff_flags=(
  -DCMAKE_BUILD_TYPE=Release -DZLIB_USE_STATIC_LIBS=ON -DBUILD_SHARED_LIBS=OFF
  -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF -Dcxx=OFF
  -Dzlib=ON -Dpixarlog=ON
  -Dlibdeflate=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF
)
# giflib has only a Unix Makefile; its library part is plain C.
gif_cflags="-std=gnu99 -O2 -DNDEBUG -Wall"

mkdir -p "$cache/debian-sources"
sources=$cache/debian-sources
work=$(mktemp -d "${TMPDIR:-/tmp}/windows-libs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Fetches the newest source of a package that can be fetched and prints its
# version. The security archive's sources can be missing from a mirror that
# has its binaries; an older version is built then. Fetched sources are
# kept, and not downloaded again.
fetch() {
  local pkg=$1 version i
  local -a versions=()
  while read -r version; do
    i=${#versions[@]}
    versions+=("$version")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${versions[i - 1]}" lt "$version"; do
      versions[i]=${versions[i - 1]}
      i=$((i - 1))
    done
    versions[i]=$version
  done < <(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' | sort -u)
  for version in "${versions[@]}"; do
    if (cd "$sources" && apt-get source -q --download-only "$pkg=$version") >"$work/fetch.log" 2>&1; then
      echo "$version"
      return 0
    fi
    echo "The source of $pkg $version cannot be fetched; trying an older one." >&2
  done
  cat "$work/fetch.log" >&2 2>/dev/null || echo "apt knows no source package $pkg." >&2
  return 1
}
png_version=$(fetch libpng1.6)
tiff_version=$(fetch tiff)
gif_version=$(fetch giflib)

compiler=$($cc --version | head -n 1)
key=$( {
  echo "libpng1.6=$png_version tiff=$tiff_version giflib=$gif_version"
  dpkg-query -W -f='${Package}=${Version}\n' libz-mingw-w64-dev
  echo "$compiler"; printf '%s\n' "${png_flags[@]}" "${tiff_flags[@]}" "$gif_cflags"
  cat "$toolchain"
} | sha256sum | cut -c1-16)
prefix=$cache/image-libs-$triple-$key

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "Building libpng $png_version, libtiff $tiff_version and giflib $gif_version for Windows into $prefix" >&2
# apt checked the files against its signed index: dpkg-source's warning
# on the .dsc's own signature only means that debian-keyring is missing.
unpack() { # package version folder
  dpkg-source -x "$sources/${1}_${2#*:}.dsc" "$3" >&2
}
rm -rf "$prefix"

start=$(date +%s)
unpack libpng1.6 "$png_version" "$work/libpng"
cmake -S "$work/libpng" -B "$work/libpng-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${png_flags[@]}" >&2
cmake --build "$work/libpng-build" -j "$jobs" >&2
cmake --install "$work/libpng-build" >&2
echo "libpng built in $(($(date +%s) - start)) s." >&2

start=$(date +%s)
unpack tiff "$tiff_version" "$work/tiff"
cmake -S "$work/tiff" -B "$work/tiff-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${tiff_flags[@]}" >&2
cmake --build "$work/tiff-build" -j "$jobs" >&2
cmake --install "$work/tiff-build" >&2
# A codec's library not found turns the codec off without an error, and one
# found (from a stray Windows package) turns it on.
codecs=$(cat "$prefix/include/tiffconf.h" "$work/tiff-build/libtiff/tif_config.h")
if ! grep -q '^#define ZIP_SUPPORT' <<<"$codecs" ||
  grep -E '^#define (O?JPEG|JBIG|LERC|LZMA|WEBP|ZSTD|LIBDEFLATE)_SUPPORT' <<<"$codecs" >&2; then
  echo "libtiff was not configured with zlib as its only outside codec" >&2
  exit 1
fi
echo "libtiff built in $(($(date +%s) - start)) s." >&2

start=$(date +%s)
unpack giflib "$gif_version" "$work/giflib"
make -C "$work/giflib" -j "$jobs" libgif.a CC="$cc" AR="$triple-ar" CFLAGS="$gif_cflags" >&2
install -m 644 "$work/giflib/gif_lib.h" "$prefix/include/"
install -m 644 "$work/giflib/libgif.a" "$prefix/lib/"
echo "giflib built in $(($(date +%s) - start)) s." >&2

printf '%s\n' "libpng1.6 $png_version" "tiff $tiff_version" "giflib $gif_version" >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
