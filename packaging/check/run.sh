#!/usr/bin/env bash
# Installs a build into a scratch prefix, checks that the installed libraries
# export every function the installed headers declare and do not define,
# and builds the hosts in this folder against the installed package only:
# once through find_package, once through pkg-config, whose flags alone must
# let the host find the libraries at run time. One host draws a frame with
# text, the other every record type; both builds must have compiled them
# with the same C++ standard.
#
#   packaging/check/run.sh BUILD_FOLDER SCRATCH_FOLDER [C++ COMPILER]
set -euo pipefail

build=${1:?build folder}
scratch=${2:?scratch folder}
cxx=${3:-c++}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$scratch"
mkdir -p "$scratch/data"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

# Each library as Debian installs one: lib<name>.so.<version> with the
# SONAME lib<name>.so.<major>, a link of that name to it, and lib<name>.so,
# the link hosts build against.
version=$(sed -n 's/^Version: *//p' "$(find "$prefix" -name lumiva.pc)")
for name in lumiva basrel; do
  library=$(find "$prefix" -name "lib$name.so.$version")
  if [[ -z "$library" ]]; then
    echo "no lib$name.so.$version installed" >&2
    exit 1
  fi
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  if [[ "$soname" != "lib$name.so.${version%%.*}" ]]; then
    echo "lib$name.so.$version: SONAME '$soname', wanted lib$name.so.${version%%.*}" >&2
    exit 1
  fi
  dir=$(dirname "$library")
  for link in "$soname" "lib$name.so"; do
    if [[ ! -L "$dir/$link" || $(readlink -f "$dir/$link") != $(readlink -f "$library") ]]; then
      echo "$dir/$link is not a link to lib$name.so.$version" >&2
      exit 1
    fi
  done
done

pc=$(find "$prefix" -name lumiva.pc)
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
# Only what the package itself says leads a host to its libraries.
unset LD_LIBRARY_PATH

echo "--- exported symbols"
read -r -a cflags <<<"$(pkg-config --cflags lumiva)"
"$here/check-exports" "$prefix/include" "$(find "$prefix" -name liblumiva.so)" \
  "$(find "$prefix" -name libbasrel.so)" -- "${cflags[@]}"

# The hosts' sources are copied out, so nothing of the source tree is in reach.
mkdir -p "$scratch/host"
cp "$here/CMakeLists.txt" "$here/HostSupport.h" "$here/InstalledHost.cpp" "$here/RecordsHost.cpp" "$scratch/host/"

echo "--- find_package(Lumiva)"
cmake -S "$scratch/host" -B "$scratch/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake-configure.log"
cmake --build "$scratch/cmake-build"
"$scratch/cmake-build/installed-host" "$scratch/data" | tee "$scratch/cmake-host.out"
"$scratch/cmake-build/records-host" "$scratch/data"

echo "--- pkg-config lumiva"
read -r -a flags <<<"$(pkg-config --cflags --libs lumiva)"
for host in InstalledHost RecordsHost; do
  "$cxx" -Wall -Wextra -Werror "$scratch/host/$host.cpp" "${flags[@]}" -o "$scratch/pkg-config-$host"
done
"$scratch/pkg-config-InstalledHost" "$scratch/data" | tee "$scratch/pkg-config-host.out"
"$scratch/pkg-config-RecordsHost" "$scratch/data"

# The standard each build compiled the host with (its last line).
standard() { sed -n 's/^installed-host: C++ standard //p' "$1"; }
if [[ -z "$(standard "$scratch/cmake-host.out")" ||
      "$(standard "$scratch/cmake-host.out")" != "$(standard "$scratch/pkg-config-host.out")" ]]; then
  echo "find_package built the host as C++ '$(standard "$scratch/cmake-host.out")'," \
    "pkg-config as C++ '$(standard "$scratch/pkg-config-host.out")'" >&2
  exit 1
fi
