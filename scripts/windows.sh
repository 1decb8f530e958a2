#!/usr/bin/env bash
# The Windows program: cross-builds the whole tree with MinGW-w64 against Qt
# for Windows (built from Debian's source by scripts/windows-qt.sh, cached) and
# the Windows forms of the image libraries (scripts/windows-libs.sh), into
# build-windows/. It leaves the installation folder build-windows/install/
# (quarvo.exe at its root) and its zip, runs every test program of the tree
# under wine64 in a fresh Wine prefix, whose opencl.dll hands the calls to this
# machine's OpenCL (PoCL), compares a bars frame rendered by the Windows DLL
# with the Linux build's, and runs the installed program under Wine on a
# virtual display, driven from outside as a person would.
#   scripts/windows.sh [linux-build-dir]   (default build/, made when missing:
#                                           the comparison and the driver of
#                                           the last step)
# QRW_WERROR=ON turns warnings into errors; QRW_JOBS caps the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=${1:-$root/build}
werror=${QRW_WERROR:-OFF}
jobs=${QRW_JOBS:-$(nproc)}
build=$root/build-windows
deps=$root/build-windows-deps
install=$build/install
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
start=$(date +%s)

bash "$root/scripts/debian-packages.sh" g++-mingw-w64-x86-64-posix wine64 ocl-icd-libopencl1 opencl-c-headers \
  opencl-clhpp-headers libfmt-dev googletest nlohmann-json3-dev libstb-dev ninja-build xvfb xauth fonts-dejavu-core

# The Linux build's comparison and driver, configured first when missing.
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  QRW_TARGETS="renderer_bars_frame quarvo_x_whole_run" bash "$root/scripts/setup.sh" "$linux_build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
linux_build=$(cd "$linux_build" && pwd)

qt=$(bash "$root/scripts/windows-qt.sh" | tail -n 1)
libs=$(bash "$root/scripts/windows-libs.sh" | tail -n 1)
echo "Qt for Windows: $qt; image libraries: $libs"

# --- The header-only libraries and the OpenCL import library -----------------
mkdir -p "$deps/include" "$deps/lib/cmake/fmt" "$deps/share/cmake"
# Copied with their times, so that a second run rebuilds nothing.
cp -rp /usr/include/CL /usr/include/fmt /usr/include/nlohmann /usr/include/stb "$deps/include/"
cp -rp /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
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

# --- Wine ----------------------------------------------------------------------
# A fresh prefix at Windows 10, made without a display and settled before any
# program starts on one; no debugger, so a crash fails the test instead of
# waiting on a dialog. The build's launcher (cmake/windows/wine-run.sh.in)
# puts the DLLs on the path.
wine_home=$(mktemp -d)
export WINEPREFIX=$wine_home/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
xvfb_pid=""
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$wine_home"
}
trap cleanup EXIT
# Wine links the profile's Documents and Desktop to the home's: a home of the
# prefix's own keeps the tests and the program's stills and logs out of the
# user's (HOME is set for Wine alone, as the compiler cache lives under it).
wine_user=$wine_home/home
mkdir -p "$wine_user/Documents"
(unset DISPLAY; export HOME=$wine_user; "$wine" wineboot --init >/dev/null 2>&1 &&
  "$wine" winecfg -v win10 >/dev/null 2>&1)
"$wineserver" -w

# --- Build ---------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  "-DQRW_WINDOWS_PREFIX=$deps;$libs;$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRW_BUILD_BENCH=OFF -DQRW_WERROR="$werror" \
  -DOpenCL_INCLUDE_DIR="$deps/include" -DOpenCL_LIBRARY="$deps/lib/libOpenCL.a" \
  -DCMAKE_INSTALL_PREFIX="$install" -DZLIB_USE_STATIC_LIBS=ON
(unset DISPLAY; cmake --build "$build" -j "$jobs")
rm -rf "$install"
cmake --install "$build" >/dev/null
# The installation carries no debug information (the build tree keeps it):
# quarvo.exe alone would be over 200 MB. bin/ stays as built: the install
# check holds its files to the digests the build recorded.
find "$install" -path "$install/bin" -prune -o \( -name '*.exe' -o -name '*.dll' \) \
  -exec $triple-strip --strip-debug {} +
version=$(sed -n 's/^project(Quarvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
zip=$build/quarvo-$version-windows-x86_64.zip
rm -f "$zip"
(cd "$install" && cmake -E tar cf "$zip" --format=zip .)
echo "The Windows program: $install/quarvo.exe, zipped as $zip"

# --- Tests under Wine ----------------------------------------------------------
(unset DISPLAY; export HOME=$wine_user; ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE slow --timeout 600)

# --- The Windows DLL's bars frame against the Linux build's ------------------
cmake --build "$linux_build" --target renderer_bars_frame
mkdir -p "$build/bars-linux" "$build/bars-windows"
(cd "$linux_build/stage" && QRW_RENDERER_ACCEPT_CPU=1 "$linux_build/tests/renderer/renderer_bars_frame" \
  "$build/bars-linux")
(cd "$build/stage" && unset DISPLAY && QRW_RENDERER_ACCEPT_CPU=1 "$build/wine-run.sh" \
  "$build/tests/renderer/renderer_bars_frame.exe" "Z:${build//\//\\}\\bars-windows")
for output in $(cd "$build/bars-linux" && ls); do
  cmp "$build/bars-linux/$output" "$build/bars-windows/$output"
done
[ "$(ls "$build/bars-linux" | wc -l)" -eq 10 ] && [ "$(ls "$build/bars-windows" | wc -l)" -eq 10 ]
echo "The bars frame's ten outputs are the same from the Windows DLL and the Linux library."

# --- The installed program under Wine, driven from outside ------------------
# On a virtual display of its own, as a person would (the Linux build's
# quarvo_x_whole_run: s, the source, q, Stop, the window's close button); its
# shots go to build-windows/x_shots/.
cmake --build "$linux_build" --target quarvo_x_whole_run
# The tests' Wine services run without a display, and a program started on
# the prefix while they live would draw on none: they end first.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
rm -rf "$build/x_shots"
(cd "$install" && export HOME=$wine_user DISPLAY=:$display QRW_RENDERER_ACCEPT_CPU=1 &&
  "$linux_build/stage/quarvo_x_whole_run" --stills "$wine_user/Documents/Quarvo/stills" --shots "$build/x_shots" \
    --workdir "$install" -- "$wine" quarvo.exe)
echo "The installed quarvo.exe ran under Wine: bars, waveforms and scope lit, a still, Stop, closed."

echo "Windows build and tests done in $(($(date +%s) - start)) s."
