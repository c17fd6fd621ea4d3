#!/usr/bin/env bash
# Builds the Debian package from a configured build tree (BUILD_DIR, default
# build), checks it with lintian, installs it with apt-get as a user would,
# runs the installed program, then removes and purges it and checks that
# nothing of it is left. Needs root: it installs into /usr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

fail() {
  echo "package-test: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' pivora 2>/dev/null | grep -q 'install ok installed'; then
  fail "a pivora package is already installed; remove it first (apt-get remove pivora)"
fi

cmake --build "$build_dir" --target package
version=$(sed -n 's/^project(Pivora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb="$build_dir/pivora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "$deb was not written"

# Errors fail the run; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

# apt reads the package as its own unprivileged user: a copy it can reach.
staged=$(mktemp -d /tmp/pivora-deb.XXXXXX)
trap 'rm -rf "$staged"' EXIT
cp "$deb" "$staged/" && chmod 755 "$staged" && chmod 644 "$staged/$(basename "$deb")"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q -o DPkg::Lock::Timeout=600 "$staged/$(basename "$deb")"

# Every file the package holds, as installed.
mapfile -t files < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
for file in "${files[@]}"; do
  [ -e "$file" ] || fail "$file is not installed"
done
answer=$(/usr/bin/pivora --version)
[ "$answer" = "pivora $version" ] || fail "/usr/bin/pivora --version answered '$answer'"
# The translations are installed where the installed program finds them.
for ts in "$root"/translations/pivora_*.ts; do
  qm=/usr/share/pivora/translations/$(basename "$ts" .ts).qm
  [ -f "$qm" ] || fail "$qm is not in the package"
done
help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 /usr/bin/pivora --help)
case "$help" in
  Aufruf:*) ;;
  *) fail "/usr/bin/pivora --help is not in German under LANG=de_DE.UTF-8: ${help%%$'\n'*}" ;;
esac

apt-get remove -y -q -o DPkg::Lock::Timeout=600 pivora
for file in "${files[@]}"; do
  [ ! -e "$file" ] || fail "$file is left after removal"
done
# With no configuration files, removing leaves dpkg nothing to purge.
if dpkg-query -W -f='${Status}' pivora 2>/dev/null | grep -q 'config-files'; then
  apt-get purge -y -q -o DPkg::Lock::Timeout=600 pivora
fi
[ ! -e /usr/share/doc/pivora ] || fail "/usr/share/doc/pivora is left after purging"
if dpkg-query -W -f='${Status}' pivora 2>/dev/null | grep -qv 'not-installed'; then
  fail "dpkg still knows pivora after purging: $(dpkg-query -W -f='${Status}' pivora)"
fi
echo "package-test: $(basename "$deb") built, checked, installed, ran, removed and purged"
