#!/bin/sh
# Installs what the build and the tests need on a Debian 12 machine and, when the
# system has no libjpeg-turbo 3, builds one from Debian's source package into a
# cache under build/deps that later builds reuse.
#
#   tools/setup.sh          build and test dependencies
#   tools/setup.sh --extra  also the tools of the benchmarks and screenshots
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/build/deps"

packages="cmake g++ make pkg-config ca-certificates xz-utils
qt6-base-dev qt6-translations-l10n libopenjp2-7-dev libopenjp2-tools libgtest-dev
fonts-liberation nasm"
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
if [ -f "$prefix/.complete" ]; then
    exit 0
fi

echo "setup: building libjpeg-turbo 3 from Debian's source package (about a minute)"
work="$deps/libjpeg-turbo-src"
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial"
# A private source list for the unstable suite, so the system's apt configuration is not touched.
echo "deb-src http://deb.debian.org/debian unstable main" > "$work/sources.list"
apt_opts="-o Dir::Etc::sourcelist=$work/sources.list -o Dir::Etc::sourceparts=- -o Dir::State::Lists=$work/lists -o APT::Get::List-Cleanup=0 -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get -qq $apt_opts update
# shellcheck disable=SC2086
(cd "$work" && apt-get -qq $apt_opts --download-only source libjpeg-turbo >/dev/null 2>&1)
orig=$(ls "$work"/libjpeg-turbo_*.orig.tar.gz | head -n 1)
mkdir -p "$work/src"
tar -xzf "$orig" -C "$work/src" --strip-components=1
log="$work/build.log"
if ! { cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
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
touch "$prefix/.complete"
echo "setup: libjpeg-turbo installed in $prefix"
