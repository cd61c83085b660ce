#!/bin/sh
# tools/debian-source on sources files of both formats: which entry is taken
# for the unstable source line, what is kept of it, and none found.
set -eu
script=$(cd "$(dirname "$0")/.." && pwd)/debian-source
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME EXPECTED_OUTPUT FILE... : the output must be EXPECTED_OUTPUT;
# an empty EXPECTED_OUTPUT means "none found" (status 1, no output).
expect() {
    name=$1 expected=$2
    shift 2
    status=0
    "$script" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ -z "$expected" ]; then
        if [ "$status" -ne 1 ] || [ -s "$work/out" ]; then
            echo "FAIL $name: expected none found, got status $status:" >&2
            cat "$work/out" >&2
            failures=$((failures + 1))
        fi
        return
    fi
    if [ "$status" -ne 0 ] || [ "$(cat "$work/out")" != "$expected" ]; then
        echo "FAIL $name: status $status, got:" >&2
        cat "$work/out" "$work/err" >&2
        echo "expected:" >&2
        echo "$expected" >&2
        failures=$((failures + 1))
    fi
}

unstable() {
    printf 'Types: deb-src\nURIs: %s\nSuites: unstable\nComponents: main' "$1"
    [ -z "${2:-}" ] || printf '\nSigned-By: %s' "$2"
}

# deb822: the security archive comes first but has no unstable; the stanza
# after it is the archive, whose Signed-By is kept.
cat >"$work/a.sources" <<'X'
# A comment before the first stanza.
Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://mirror.example/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
X
expect "deb822, security first" "$(unstable http://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg)" \
    "$work/a.sources"

# One-line entries: a CD, another distribution, a third-party archive whose
# component is not main, then the archive with its signed-by option.
cat >"$work/b.list" <<'X'
deb cdrom:[Debian GNU/Linux 12]/ bookworm main
deb http://archive.example/ubuntu jammy main
deb [arch=amd64] https://vendor.example/linux/debian bookworm stable
   # deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/etc/apt/keyrings/local.gpg] http://proxy.example:3142/debian bookworm main non-free-firmware
deb http://later.example/debian bookworm main
X
expect "one-line" "$(unstable http://proxy.example:3142/debian /etc/apt/keyrings/local.gpg)" "$work/b.list"

# Files are read in the order given: the first Debian entry wins, whatever its format.
printf 'deb file:/srv/archivo/debian sid main\n' >"$work/c.list"
expect "order" "$(unstable file:/srv/archivo/debian)" "$work/c.list" "$work/a.sources"

# deb822 stanzas that are switched off, or name no Debian suite, are passed
# over; a key written into the stanza is copied as it stands; the last
# stanza needs no blank line after it.
cat >"$work/d.sources" <<'X'
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://vendor.example/repo
Suites: nodistro
Components: main

types: deb
uris: http://inline.example/debian
suites: trixie
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6nP+Na
 -----END PGP PUBLIC KEY BLOCK-----
X
expect "deb822, switched off and inline key" "$(printf '%s\n%s' "$(unstable http://inline.example/debian)" \
    "Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6nP+Na
 -----END PGP PUBLIC KEY BLOCK-----")" "$work/d.sources"

# Nothing Debian at all, or no file: none found.
printf 'deb http://archive.example/ubuntu jammy main\n' >"$work/e.list"
printf '' >"$work/empty.list"
expect "none" "" "$work/e.list" "$work/empty.list" "$work/missing.sources"

[ "$failures" -eq 0 ] || exit 1
echo "debian-source: all cases pass"
