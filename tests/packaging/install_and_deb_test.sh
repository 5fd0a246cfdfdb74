#!/usr/bin/env bash
# Installs the built tree into a temporary folder and checks what a desktop
# gets: the two programs, the desktop entry, the icon, the manual page and the
# file type. Then makes the Debian package in another temporary folder and
# checks its files, its control fields and, where lintian is installed, that
# lintian finds no error in it. Then installs the package into a root of its
# own (never onto this machine) and runs what it installed, and has apt work
# out, without installing, what a clean Debian 12 needs for it.
#
# Usage: install_and_deb_test.sh BUILD_DIR VERSION
set -euo pipefail

build_dir="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
have() { command -v "$1" >/dev/null 2>&1; }

# --- The installed tree -----------------------------------------------------
root="$work/root"
DESTDIR="$root" cmake --install "$build_dir" --prefix /usr >"$work/install.log"
usr="$root/usr"

for file in bin/rowdesk libexec/rowdesk/rowdesk-mdb-reader \
            share/applications/rowdesk.desktop \
            share/icons/hicolor/scalable/apps/rowdesk.svg \
            share/man/man1/rowdesk.1.gz share/mime/packages/rowdesk.xml \
            share/doc/rowdesk/copyright share/doc/rowdesk/changelog.Debian.gz; do
  [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
[ -x "$usr/bin/rowdesk" ] || fail "/usr/bin/rowdesk is not executable"
# Where rowdesk looks for the reader: ../libexec/rowdesk/ from its own folder.
[ -x "$usr/bin/../libexec/rowdesk/rowdesk-mdb-reader" ] ||
  fail "the reader is not executable where rowdesk looks for it"

# The installed program runs: --version answers before any window is made.
answer="$("$usr/bin/rowdesk" --version)" || fail "rowdesk --version failed"
[ "$answer" = "rowdesk $version" ] || fail "rowdesk --version says '$answer'"

desktop="$usr/share/applications/rowdesk.desktop"
for line in "Name=rowdesk" "Exec=rowdesk %f" "Terminal=false" "Icon=rowdesk" \
            "Categories=Office;Database;Qt;" \
            "MimeType=application/vnd.sqlite3;application/x-sqlite3;application/x-msaccess;application/vnd.ms-access;"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks '$line'"
done
if have desktop-file-validate; then
  # Warnings and hints count too: a clean entry prints nothing.
  report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
fi

# The manual page: gzip's best compression, no name, and it renders without
# a single warning.
gzip -t "$usr/share/man/man1/rowdesk.1.gz" || fail "the manual page is not gzip data"
if have groff; then
  warnings="$(zcat "$usr/share/man/man1/rowdesk.1.gz" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  page="$(zcat "$usr/share/man/man1/rowdesk.1.gz" | groff -man -Tascii -P-cbou 2>/dev/null)"
  for word in --password-file --password-stdin --version --export-csv "EXIT STATUS"; do
    grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
  done
elif have man; then
  MANPAGER=cat man -l "$usr/share/man/man1/rowdesk.1.gz" >/dev/null ||
    fail "man cannot render the manual page"
fi

# The file type: shared-mime-info's own compiler reads it, and .accdb files
# are known by name and by their first bytes.
if have update-mime-database; then
  mime="$work/mime"
  mkdir -p "$mime/packages"
  cp "$usr/share/mime/packages/rowdesk.xml" "$mime/packages/"
  update-mime-database "$mime" >"$work/mime.log" 2>&1 ||
    fail "update-mime-database refuses rowdesk.xml: $(cat "$work/mime.log")"
  grep -q "application/vnd.ms-access:\*\.accdb" "$mime/globs2" 2>/dev/null ||
    fail "*.accdb is not known as application/vnd.ms-access"
  grep -q "Standard ACE DB" "$mime/magic" 2>/dev/null ||
    fail "the first bytes of an .accdb file are not known"
fi

# --- The Debian package -----------------------------------------------------
# cpack installs the built tree again into its own folder under $work.
(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" \
   >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
  exit 1
}
debs=("$work"/package/rowdesk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  fail "cpack made no single rowdesk package"
  exit 1
}
deb="${debs[0]}"
[ "$(basename "$deb")" = "rowdesk_${version}-1_amd64.deb" ] ||
  [ "$(dpkg --print-architecture)" != amd64 ] || fail "the package is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rowdesk ] || fail "Package: $(field Package)"
[ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version)"
[ "$(field Section)" = database ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description="$(field Description)"
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "the description has no long part: $description"
depends="$(field Depends)"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libmdb3; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I cannot read the package"

# Every file, with its mode and owner.
dpkg-deb -c "$deb" >"$work/contents.txt"
expect_entry() {
  local mode="$1" path="$2"
  grep -qE "^$mode root/root +[0-9]+ [-0-9]+ [0-9:]+ \./usr/$path\$" "$work/contents.txt" ||
    fail "the package lacks $mode root/root ./usr/$path"
}
expect_entry -rwxr-xr-x bin/rowdesk
expect_entry -rwxr-xr-x libexec/rowdesk/rowdesk-mdb-reader
expect_entry -rw-r--r-- share/applications/rowdesk.desktop
expect_entry -rw-r--r-- share/icons/hicolor/scalable/apps/rowdesk.svg
expect_entry -rw-r--r-- share/man/man1/rowdesk.1.gz
expect_entry -rw-r--r-- share/mime/packages/rowdesk.xml
expect_entry -rw-r--r-- share/doc/rowdesk/copyright
expect_entry -rw-r--r-- share/doc/rowdesk/changelog.Debian.gz
if grep -vE '^(d|-)' "$work/contents.txt" | grep -q .; then
  fail "the package holds entries that are neither files nor folders"
fi

# The programs in the package are stripped of their symbols.
if have file; then
  dpkg-deb -x "$deb" "$work/unpacked"
  for program in usr/bin/rowdesk usr/libexec/rowdesk/rowdesk-mdb-reader; do
    kind="$(file -b "$work/unpacked/$program")"
    grep -q "ELF" <<<"$kind" || fail "$program is not an ELF program: $kind"
    grep -q "not stripped" <<<"$kind" && fail "$program is not stripped"
  done
fi

if have lintian; then
  # Errors fail the run, and so does a lintian that cannot read the package;
  # warnings are printed. (lintian also says on stderr when it runs as root.)
  lintian_status=0
  lintian --fail-on error "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || lintian_status=$?
  cat "$work/lintian.txt"
  if grep -q '^E:' "$work/lintian.txt"; then fail "lintian finds errors"; fi
  [ "$lintian_status" -eq 0 ] || fail "lintian ends with $lintian_status: $(cat "$work/lintian.err")"
fi

# --- The package installed -------------------------------------------------
# dpkg installs it into a root of its own, with a database of installed
# packages copied from this machine's (so that the dependencies it names are
# checked against what is here), runs the programs installed there and
# removes the package again. The machine's own files and dpkg database are
# never touched.
fixtures="$(cd "$(dirname "$0")/../../.." && pwd)/shared/fixtures"
installed="$work/installed"
admin="$installed/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
cp /var/lib/dpkg/status "$admin/status"
dpkg_here=(dpkg --instdir="$installed" --admindir="$admin" --log=/dev/null)
[ "$(id -u)" -eq 0 ] || dpkg_here+=(--force-not-root)
if "${dpkg_here[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
  status="$(dpkg-query --admindir="$admin" -W -f='${Status} ${Version}' rowdesk 2>&1)"
  [ "$status" = "install ok installed ${version}-1" ] || fail "dpkg says: $status"
  answer="$("$installed/usr/bin/rowdesk" --version 2>&1)" ||
    fail "the installed rowdesk --version failed: $answer"
  [ "$answer" = "rowdesk $version" ] || fail "the installed rowdesk --version says '$answer'"
  # A database's tables, listed by the installed program; an .mdb file's
  # through the installed reader.
  sqlite3_db="$work/shop.sqlite"
  if have sqlite3; then
    sqlite3 "$sqlite3_db" "CREATE TABLE customers (a); CREATE TABLE orders (b);"
    listed="$("$installed/usr/bin/rowdesk" --list-tables "$sqlite3_db" 2>&1)" ||
      fail "the installed rowdesk cannot list an SQLite file's tables: $listed"
    [ "$listed" = "$(printf 'customers\norders')" ] || fail "the installed rowdesk lists: $listed"
  fi
  if [ -f "$fixtures/mdb/nwind.mdb" ]; then
    listed="$("$installed/usr/bin/rowdesk" --list-tables "$fixtures/mdb/nwind.mdb" 2>&1)" ||
      fail "the installed reader cannot list an .mdb file's tables: $listed"
    grep -qxF "Order Details" <<<"$listed" || fail "the installed reader lists: $listed"
  fi
  "${dpkg_here[@]}" -r rowdesk >>"$work/dpkg.log" 2>&1 || fail "dpkg cannot remove the package"
  left="$(find "$installed" -path "$admin" -prune -o -type f -print)"
  [ -z "$left" ] || fail "removing the package leaves files: $left"
else
  fail "dpkg cannot install the package: $(cat "$work/dpkg.log")"
fi

# On a clean Debian 12: apt, told that nothing at all is installed, finds
# every package the package needs in the archive. Only simulated; it needs
# the archive's package lists (apt-get update), and says so without them.
if have apt-get && compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  : >"$work/empty-status"
  if apt-get install --simulate --no-install-recommends -o Dir::State::status="$work/empty-status" \
       -o Debug::NoLocking=1 "$deb" >"$work/apt.log" 2>&1; then
    grep -qE "^Inst rowdesk " "$work/apt.log" || fail "apt would not install rowdesk: $(tail "$work/apt.log")"
    for library in libqt6widgets6 libsqlite3-0 libmdb3; do
      grep -qE "^Inst $library " "$work/apt.log" || fail "apt would not bring $library to a clean system"
    done
  else
    fail "apt cannot install the package on a clean system: $(tail -20 "$work/apt.log")"
  fi
else
  echo "note: no apt package lists here; the clean-system install was not simulated"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree and $(basename "$deb") are as expected"
