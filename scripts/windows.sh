#!/usr/bin/env bash
# The Windows check: cross-builds what needs no Qt (the renderer DLL, the NDI
# runtime DLL, the plug-in DLL and their tests) with MinGW-w64 and runs the
# tests under wine64, whose opencl.dll hands the calls to this machine's
# OpenCL (PoCL). Then a bars frame rendered by the Windows DLL is compared
# with the one the Linux build renders, and every source of the application
# is compiled for Windows in a syntax-only pass against Debian's Qt headers.
#   scripts/windows.sh [linux-build-dir]   (default build/, for the comparison)
# QRW_WERROR=ON turns warnings into errors; QRW_JOBS caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=$(cd "${1:-$root/build}" && pwd)
werror=${QRW_WERROR:-OFF}
jobs=${QRW_JOBS:-$(nproc)}
build=$root/build-windows
deps=$root/build-windows-deps
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
start=$(date +%s)

bash "$root/scripts/debian-packages.sh" g++-mingw-w64-x86-64-posix wine64 ocl-icd-libopencl1 opencl-c-headers \
  opencl-clhpp-headers libfmt-dev googletest qt6-base-dev nlohmann-json3-dev zlib1g-dev libpng-dev libtiff-dev \
  libgif-dev libstb-dev ninja-build

# --- The Windows forms of the libraries the tree builds against -------------
mkdir -p "$deps/include" "$deps/lib/cmake/fmt"
# Copied with their times, so that a second run rebuilds nothing.
rm -rf "$deps/syntax-include"
cp -rp /usr/include/CL /usr/include/fmt "$deps/include/"
# Header-only or declarations only: what the application's sources include
# besides Qt, for their syntax-only pass.
mkdir -p "$deps/syntax-include"
cp -r /usr/include/nlohmann /usr/include/stb /usr/include/fmt "$deps/syntax-include/"
for header in png.h pngconf.h pnglibconf.h zlib.h zconf.h tiff.h tiffconf.h tiffio.h tiffvers.h gif_lib.h; do
  if [ -f "/usr/include/$header" ]; then
    cp "/usr/include/$header" "$deps/syntax-include/"
  else
    cp "/usr/include/x86_64-linux-gnu/$header" "$deps/syntax-include/"
  fi
done
# fmt is used header-only.
cat >"$deps/lib/cmake/fmt/fmt-config.cmake" <<'EOF'
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
  add_library(fmt::fmt-header-only ALIAS fmt::fmt)
endif()
EOF

# OpenCL.dll's import library holds the entry points of OpenCL 1.2 and
# before only, as older loaders (Wine's among them) export no more: a direct
# call of a later one fails to link instead of failing to load.
awk '
  /CL_API_ENTRY/ { decl = ""; inside = 1 }
  inside { decl = decl " " $0 }
  inside && /;/ {
    inside = 0
    if (match(decl, /CL_API_CALL[ \t]+cl[A-Za-z0-9_]+[ \t]*\(/)) {
      name = substr(decl, RSTART, RLENGTH); sub(/CL_API_CALL[ \t]+/, "", name); sub(/[ \t]*\($/, "", name)
      if (decl ~ /CL_API_SUFFIX__VERSION_1_[012]/ || decl ~ /CL_EXT_SUFFIX__VERSION_1_[012]/) print name
    }
  }' /usr/include/CL/cl.h | sort -u >"$deps/opencl_1_2_entry_points.txt"
if ! grep -qx clCreateCommandQueue "$deps/opencl_1_2_entry_points.txt" ||
  grep -qx clCreateCommandQueueWithProperties "$deps/opencl_1_2_entry_points.txt"; then
  echo "the OpenCL 1.2 entry points were not read from cl.h" >&2
  exit 1
fi
{ echo "LIBRARY OpenCL.dll"; echo "EXPORTS"; cat "$deps/opencl_1_2_entry_points.txt"; } >"$deps/OpenCL.def"
$triple-dlltool -d "$deps/OpenCL.def" -D OpenCL.dll -l "$deps/lib/libOpenCL.a"

# GoogleTest from Debian's sources, once.
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --build "$deps/googletest-build" -j "$jobs"
  cmake --install "$deps/googletest-build"
fi

# --- Build -------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQRW_WINDOWS_PREFIX="$deps" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRW_WITHOUT_QT=ON -DQRW_BUILD_BENCH=OFF -DQRW_WERROR="$werror" \
  -DOpenCL_INCLUDE_DIR="$deps/include" -DOpenCL_LIBRARY="$deps/lib/libOpenCL.a"
cmake --build "$build" -j "$jobs"

# --- Tests under Wine ----------------------------------------------------------
# A fresh prefix at Windows 10; no debugger, so a crash fails the test
# instead of waiting on a dialog; the compiler's DLLs found from stage/bin.
wine_home=$(mktemp -d)
export WINEPREFIX=$wine_home/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
stage_bin=$build/stage/bin
export WINEPATH="Z:${stage_bin//\//\\}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$wine_home"
}
trap cleanup EXIT
"$wine" wineboot --init >/dev/null 2>&1
"$wine" winecfg -v win10 >/dev/null 2>&1
"$wineserver" -w

ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE slow --timeout 600

# --- The Windows DLL's bars frame against the Linux build's ------------------
cmake --build "$linux_build" --target renderer_bars_frame
mkdir -p "$build/bars-linux" "$build/bars-windows"
(cd "$linux_build/stage" && QRW_RENDERER_ACCEPT_CPU=1 "$linux_build/tests/renderer/renderer_bars_frame" \
  "$build/bars-linux")
(cd "$build/stage" && QRW_RENDERER_ACCEPT_CPU=1 "$wine" "$build/tests/renderer/renderer_bars_frame.exe" \
  "Z:${build//\//\\}\\bars-windows")
for output in $(cd "$build/bars-linux" && ls); do
  cmp "$build/bars-linux/$output" "$build/bars-windows/$output"
done
[ "$(ls "$build/bars-linux" | wc -l)" -eq 10 ] && [ "$(ls "$build/bars-windows" | wc -l)" -eq 10 ]
echo "The bars frame's ten outputs are the same from the Windows DLL and the Linux library."

# --- The application's sources, compiled for Windows (syntax only) ---------
# With the flags of the Linux build and Debian's Qt headers: proves that no
# source calls what Windows lacks, not that it links or runs there.
syntax=$build/application-syntax
rm -rf "$syntax"
mkdir -p "$syntax"
cmake -DCOMPILE_COMMANDS="$linux_build/compile_commands.json" -DSOURCE_DIR="$root" \
  -DCOMPILER="$triple-g++-posix" -DEXTRA_INCLUDE="$deps/syntax-include" -DOUT="$syntax/build.ninja" \
  -P "$root/cmake/windows_syntax_check.cmake"
ninja -C "$syntax" -j "$jobs" -k 0

echo "Windows check done in $(($(date +%s) - start)) s."
