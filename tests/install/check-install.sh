#!/usr/bin/env bash
# Installs the build into a temporary root and checks the tree: the files a
# desktop needs, where they go, the desktop entry's Exec and Icon, the
# validators (when installed), and that the installed program starts from
# there and finds its templates, and that everything naming the version
# names the one project() gives.
#
#     check-install.sh <build-folder> <version>
set -euo pipefail
build="$1"
version="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

DESTDIR="$root/tree" cmake --install "$build" --prefix /usr/local >"$root/install.log" 2>&1 ||
  { cat "$root/install.log"; fail "cmake --install"; exit 1; }
prefix="$root/tree/usr/local"

expected=(
  bin/quorvel-alert
  bin/quorvel-service
  bin/quorvel-bugreport
  share/quorvel-alert/_mytmpf.dat
  share/quorvel-alert/_smytmpf.dat
  share/applications/quorvel-alert.desktop
  share/metainfo/com.quorvel.QuorvelAlert.metainfo.xml
  share/icons/hicolor/scalable/apps/quorvel-alert.svg
  share/man/man1/quorvel-alert.1.gz
  share/man/man1/quorvel-service.1.gz
  share/man/man1/quorvel-bugreport.1.gz
  share/doc/quorvel-alert/copyright
  share/doc/quorvel-alert/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/quorvel-alert.png")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] && pass "$file" || fail "$file is missing"
done
for program in quorvel-alert quorvel-service quorvel-bugreport; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/quorvel-alert.png"
  # Width and height stand at bytes 16-23 of a PNG's header.
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

entry="$prefix/share/applications/quorvel-alert.desktop"
value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "quorvel-alert" ] && pass "Exec names the program on the path" ||
  fail "Exec is '$(value Exec)'"
[ -x "$prefix/bin/$(value Exec | cut -d' ' -f1)" ] || fail "Exec does not name an installed program"
[ "$(value Icon)" = "quorvel-alert" ] && pass "Icon is the theme name" || fail "Icon is '$(value Icon)'"
[ -f "$prefix/share/icons/hicolor/48x48/apps/$(value Icon).png" ] || fail "Icon names no installed icon"
case "$(value Categories)" in
  *Network\;*Utility\;*) pass "Categories" ;;
  *) fail "Categories are '$(value Categories)'" ;;
esac

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" && pass "desktop-file-validate" || fail "desktop-file-validate"
else
  echo "SKIP: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/com.quorvel.QuorvelAlert.metainfo.xml" &&
    pass "appstreamcli validate" || fail "appstreamcli validate"
else
  echo "SKIP: appstreamcli is not installed"
fi

# The version is written once; the program, the manual pages and the newest
# entries of the release history all name it.
said="$("$prefix/bin/quorvel-alert" --version)"
[ "$said" = "quorvel-alert $version" ] && pass "--version says $version" || fail "--version says '$said'"
for page in quorvel-alert quorvel-service quorvel-bugreport; do
  zcat "$prefix/share/man/man1/$page.1.gz" | sed -n 1p | grep -qF "\"Quorvel Alert $version\"" &&
    pass "$page.1 names $version" || fail "$page.1 does not name $version"
done
newest="$(zcat "$prefix/share/doc/quorvel-alert/changelog.gz" | sed -n 1p)"
case "$newest" in
  "quorvel-alert ($version) "*) pass "the changelog's newest entry is $version" ;;
  *) fail "the changelog's newest entry is '$newest'" ;;
esac
release="$(grep -m 1 -o '<release version="[^"]*"' "$prefix/share/metainfo/com.quorvel.QuorvelAlert.metainfo.xml")"
[ "$release" = "<release version=\"$version\"" ] && pass "the metainfo's newest release is $version" ||
  fail "the metainfo's newest release is '$release'"

# The installed program starts from there with a fresh home.
"$(dirname "$0")/../../scripts/check-start.sh" "$prefix" || fail "the installed program's start"

echo "$failures failed"
[ "$failures" -eq 0 ]
