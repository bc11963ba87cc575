# shellcheck shell=bash
# Sourced by scripts/build-windows and scripts/check-windows, from the clone's
# top folder:
#
#   source scripts/lib/windows-installer.sh
#   cmake_cached BUILD_DIR NAME            a value of BUILD_DIR's CMake cache
#   make_msi BUILD_DIR VERSION OUTPUT      the installer of BUILD_DIR/checkerconf-windows-x64
#
# make_msi builds packaging/windows/checkerconf.wxs with wixl (Debian's wixl)
# as version VERSION, with the publisher the build names.

cmake_cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

make_msi() {
  local build=$1 version=$2 output=$3 icon
  icon=$(realpath --relative-to="$build" packaging/icons/checkerconf.ico)
  # wixl takes the files' paths relative to the folder it runs in.
  (cd "$build" && wixl -a x64 -D Version="$version" -D Publisher="$(cmake_cached . CHECKERCONF_PUBLISHER)" \
    -D SourceDir=checkerconf-windows-x64 -D Icon="$icon" -o "$output" "$OLDPWD/packaging/windows/checkerconf.wxs")
}
