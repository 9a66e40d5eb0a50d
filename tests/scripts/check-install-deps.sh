#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, id, sudo and apt-get: it installs
# just what is missing of the lists asked for, through sudo with the frontend variable on sudo's
# far side, says one line on standard error, and shows apt's output only when apt fails.
# Usage: check-install-deps.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/scripts/packages" "$work/bin"
cp "$source_dir/scripts/install-deps.sh" "$work/scripts/"
printf '# the program\ncmake\n\nqt6-base-dev  # widgets\n' >"$work/scripts/packages/run.txt"
printf 'libgmock-dev\n' >"$work/scripts/packages/test.txt"
printf 'imagemagick\n' >"$work/scripts/packages/bench.txt"

# dpkg-query knows the packages named in $work/installed, one a line.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
shift 2
for package; do
    grep -qx "$package" "$STANDIN/installed" && echo "installed $package" || echo "not-installed $package"
done
STUB
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
# sudo runs its command as it is, after noting that it was used; so does env, noting what it set.
printf '#!/bin/sh\necho sudo >>"$STANDIN/calls"\nexec "$@"\n' >"$work/bin/sudo"
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset}" >>"$STANDIN/calls"
echo "apt says: Reading package lists..."
echo "Get:7 http://deb.debian.org/debian bookworm/main amd64 zlib1g-dev amd64 1:1.2.13 [916 kB]"
echo "Unpacking zlib1g-dev:amd64 (1:1.2.13) ..."
echo "Setting up zlib1g-dev:amd64 (1:1.2.13) ..."
[ ! -e "$STANDIN/apt-fails" ] || { echo "E: Unable to locate package $5" >&2; exit 100; }
STUB
chmod +x "$work/bin/"*

run() { # the script with the stand-ins first on PATH; its code, output and calls in files
    rm -f "$work/calls"
    touch "$work/calls"
    set +e
    STANDIN="$work" PATH="$work/bin:$PATH" "$work/scripts/install-deps.sh" "$@" \
        >"$work/out" 2>"$work/err"
    echo $? >"$work/code"
    set -e
}

printf 'cmake\nqt6-base-dev\n' >"$work/installed"
run
[[ "$(cat "$work/code")" == 0 && ! -s "$work/out" && ! -s "$work/err" && ! -s "$work/calls" ]] ||
    fail "with everything installed it did something: $(cat "$work/err" "$work/calls")"

printf 'cmake\n' >"$work/installed"
run test zip
[[ "$(cat "$work/code")" == 0 ]] || fail "a good install failed: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "apt's output shown on success: $(cat "$work/out")"
[[ "$(cat "$work/err")" == "installing build dependencies (3 packages and what they need)…" ]] ||
    fail "standard error: $(cat "$work/err")"
expected="sudo
apt-get -q update DEBIAN_FRONTEND=noninteractive
sudo
apt-get -q install -y --no-install-recommends qt6-base-dev libgmock-dev zip DEBIAN_FRONTEND=noninteractive"
[[ "$(cat "$work/calls")" == "$expected" ]] || fail "apt was called as: $(cat "$work/calls")"

touch "$work/apt-fails"
run bench
[[ "$(cat "$work/code")" == 1 ]] || fail "a failed install reported $(cat "$work/code")"
grep -q "apt says: Reading package lists" "$work/err" || fail "apt's output hidden: $(cat "$work/err")"
grep -q "E: Unable to locate package" "$work/err" || fail "apt's error hidden: $(cat "$work/err")"
grep -q "failed to install: qt6-base-dev imagemagick" "$work/err" ||
    fail "the failure does not name the packages: $(cat "$work/err")"

# On a terminal one line follows apt's work and is cleared at the end; apt's own lines stay out.
rm -f "$work/apt-fails"
STANDIN="$work" PATH="$work/bin:$PATH" script -qec "$work/scripts/install-deps.sh" /dev/null \
    >"$work/terminal" </dev/null || fail "the install on a terminal failed: $(cat "$work/terminal")"
for shown in "fetching zlib1g-dev" "unpacking zlib1g-dev:amd64" "setting up zlib1g-dev:amd64"; do
    grep -q "$shown" "$work/terminal" || fail "the terminal does not show \"$shown\": $(cat -v "$work/terminal")"
done
! grep -q "apt says\|Get:7" "$work/terminal" || fail "apt's own lines reach the terminal: $(cat -v "$work/terminal")"
[[ "$(tail -c 4 "$work/terminal" | od -An -c | tr -d ' ')" == *'\r033[K'* ]] ||
    fail "the progress line is not cleared at the end: $(cat -v "$work/terminal")"

echo "install-deps.sh installs what is missing, quietly, follows apt on a terminal, and shows" \
    "apt's output when it fails"
