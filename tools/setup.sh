#!/bin/sh
# Installs what the build, the tests and the package need on a Debian 12
# machine and, when the system has no libjpeg-turbo 3, builds one from Debian's
# source package (unstable suite) into a cache under build/deps that later
# builds reuse. The source package comes from the machine's own Debian archive,
# as its apt sources name it (tools/debian-source), or from the archive that
# QVE_DEBIAN_MIRROR names. The cache records the source package's name and
# version in build/deps/libjpeg-turbo/debian-source (the package declares the
# copy it contains by them), and is built with Debian's flags (tools/buildflags);
# a cache without that record is built again.
#
#   tools/setup.sh          build, test and package dependencies
#   tools/setup.sh --extra  also the tools of the benchmarks and screenshots
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/build/deps"

# libqt6opengl6-dev: Qt Charts' CMake package needs the OpenGL module's, which
# Debian 12's qt6-charts-dev does not pull in. The package's checks: lintian,
# hardening-check (devscripts), desktop-file-validate (desktop-file-utils) and
# appstreamcli (appstream). OpenCV: the analysis's edits and registration need
# only its imgproc and video modules (libopencv-dev would pull in fifty).
# slurm-wlm, munge and parallel: the tests of analiza's set run as a Slurm job
# array on a one-node cluster brought up for the test, and by GNU parallel.
packages="cmake g++ make pkg-config ca-certificates xz-utils
qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-translations-l10n libopenjp2-7-dev libopenjp2-tools liblcms2-dev libpng-dev libgtest-dev
libopencv-imgproc-dev libopencv-video-dev
slurm-wlm munge parallel
fonts-liberation nasm file dpkg-dev lintian devscripts desktop-file-utils appstream"
if [ "${1:-}" = "--extra" ]; then
    packages="$packages hyperfine time xvfb imagemagick x11-utils clang libclang-rt-14-dev"
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if command -v apt-get >/dev/null 2>&1; then
        echo "setup: installing$missing"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        # shellcheck disable=SC2086
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
    else
        echo "setup: please install:$missing" >&2
        exit 1
    fi
fi

# libjpeg-turbo >= 3.0: the system's own when it has one, else our cached build.
if pkg-config --atleast-version=3.0 libturbojpeg 2>/dev/null && pkg-config --atleast-version=3.0 libjpeg 2>/dev/null; then
    exit 0
fi
prefix="$deps/libjpeg-turbo"
if [ -f "$prefix/.complete" ] && [ -s "$prefix/debian-source" ]; then
    exit 0
fi

echo "setup: building libjpeg-turbo 3 from Debian's source package (about a minute)"
work="$deps/libjpeg-turbo-src"
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/sources.list.d"
: >"$work/sources.list"
# A private source list for the unstable suite, so the system's apt configuration is not touched.
fuente="$work/sources.list.d/unstable.sources"
if [ -n "${QVE_DEBIAN_MIRROR:-}" ]; then
    printf 'Types: deb-src\nURIs: %s\nSuites: unstable\nComponents: main\n' "$QVE_DEBIAN_MIRROR" >"$fuente"
elif ! "$top/tools/debian-source" >"$fuente"; then
    cat >&2 <<EOF
setup: libjpeg-turbo 3 is needed, and no Debian archive was found in the apt
sources (sources.list and sources.list.d/) to fetch its source package from.
Either
  - add your Debian archive to the apt sources, e.g. a file
    /etc/apt/sources.list.d/debian.sources with the lines
        Types: deb
        URIs: <the address of your Debian mirror>
        Suites: bookworm
        Components: main
  - or run: QVE_DEBIAN_MIRROR=<the address of your Debian mirror> $0
  - or install libjpeg-turbo 3 (its pkg-config files libjpeg and libturbojpeg)
    yourself.
EOF
    exit 1
fi
mirror=$(sed -n 's/^URIs: *//p' "$fuente")
apt_opts="-o Dir::Etc::sourcelist=$work/sources.list -o Dir::Etc::sourceparts=$work/sources.list.d -o Dir::State::Lists=$work/lists -o APT::Get::List-Cleanup=0 -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root"
log="$work/apt.log"
# shellcheck disable=SC2086
if ! { apt-get -qq $apt_opts update &&
       (cd "$work" && apt-get -qq $apt_opts --download-only source libjpeg-turbo); } >"$log" 2>&1 ||
   ! ls "$work"/libjpeg-turbo_*.orig.tar.gz >/dev/null 2>&1; then
    tail -n 20 "$log" >&2
    cat >&2 <<EOF
setup: could not fetch libjpeg-turbo's source package from the unstable suite
of $mirror (the Debian archive of the apt sources). If that archive has no
unstable suite (a local or partial mirror), run again with a full Debian
mirror: QVE_DEBIAN_MIRROR=<address> $0
EOF
    exit 1
fi
orig=$(ls "$work"/libjpeg-turbo_*.orig.tar.gz | head -n 1)
# The source package's own name and version (with epoch and Debian revision),
# from its description file.
dsc=$(ls "$work"/libjpeg-turbo_*.dsc | head -n 1)
source_name=$(sed -n 's/^Source: *//p' "$dsc" | head -n 1)
source_version=$(sed -n 's/^Version: *//p' "$dsc" | head -n 1)
if [ -z "$source_name" ] || [ -z "$source_version" ]; then
    echo "setup: $dsc names no source package and version" >&2
    exit 1
fi
mkdir -p "$work/src"
tar -xzf "$orig" -C "$work/src" --strip-components=1
log="$work/build.log"
# Debian's flags, taken in the source folder for their -ffile-prefix-map.
cflags=$(cd "$work/src" && "$top/tools/buildflags" CFLAGS)
ldflags=$(cd "$work/src" && "$top/tools/buildflags" LDFLAGS)
if ! { cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DWITH_TURBOJPEG=ON \
        -DREQUIRE_SIMD=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON &&
    cmake --build "$work/build" -j "$(nproc)" &&
    cmake --install "$work/build"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "setup: building libjpeg-turbo failed (log: $log)" >&2
    exit 1
fi
rm -rf "$work"
printf 'Source: %s\nVersion: %s\n' "$source_name" "$source_version" >"$prefix/debian-source"
touch "$prefix/.complete"
echo "setup: libjpeg-turbo installed in $prefix"
