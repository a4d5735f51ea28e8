#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR into SCRATCH_DIR and fails unless lintian finds
# neither an error nor a warning in it, its dependencies were computed from the libraries
# the binaries link, and it carries no maintainer script (it has no public library, so
# nothing to run ldconfig for). The scratch folder is removed whatever the outcome.
# Usage: debian_package.sh CPACK BUILD_DIR SCRATCH_DIR
set -euo pipefail

cpack=$1
build=$2
scratch=$3
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"
cd "$scratch"

# The package lands in packages/ below the folder cpack runs in.
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
packages=("$scratch"/packages/*.deb)
deb=${packages[0]}
status=0

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0; do
  if ! grep -Eq "(^|, )$library( |,|$)" <<<"$depends"; then
    echo "Depends lacks $library: $depends"
    status=1
  fi
done

scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Ev '^\./(|control|md5sums)$' || true)
if [ -n "$scripts" ]; then
  echo "maintainer scripts in the package:" $scripts
  status=1
fi

# Root is told that lintian prefers another user; that notice is no finding.
if ! lintian --fail-on error,warning --info "$deb" 2> >(grep -v 'running with root privileges' >&2); then
  status=1
fi
exit $status
