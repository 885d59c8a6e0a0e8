#!/usr/bin/env bash
# Builds the Debian package quorvel-alert_<version>_<arch>.deb and checks it:
# its control data and file list (dpkg-deb --info, --contents), lintian, then
# a start under Xvfb of the program unpacked from it. Prints the package's
# path last.
#
#     QUORVEL_UPDATE_PUBLIC_KEY=<64 hex digits> scripts/package-deb.sh
#                                       (build folder: ./build or $QUORVEL_BUILD_DIR)
#
# A package must trust the release's own update key: the script refuses to
# build without one, and refuses the development key, whose secret is public.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"

key="${QUORVEL_UPDATE_PUBLIC_KEY:-}"
development_key=8c75b5325e469e5e63d16b62d5964b70b56475771d1edd8709e135cf58bd6967
if ! [[ "$key" =~ ^[0-9a-fA-F]{64}$ ]]; then
  echo "package-deb.sh: name the release's update public key (64 hexadecimal digits) in QUORVEL_UPDATE_PUBLIC_KEY;" >&2
  echo "  see docs/updates.md" >&2
  exit 2
fi
if [ "${key,,}" = "$development_key" ]; then
  echo "package-deb.sh: QUORVEL_UPDATE_PUBLIC_KEY is the development key, whose secret is public; use the release's key" >&2
  exit 2
fi

"$here/scripts/install-deps.sh" --test
# Only what the package holds is built: without the skip, cpack would build
# every test and benchmark first.
cmake -S "$here" -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQUORVEL_UPDATE_PUBLIC_KEY="$key" >/dev/null
cmake --build "$build" --target quorvel-alert quorvel-service quorvel-bugreport quorvel-docs --parallel "$(nproc)"
(cd "$build" && cpack -G DEB >"$build/cpack.log") || { cat "$build/cpack.log" >&2; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/quorvel-alert_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "No package at $deb" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { if eval "$2"; then echo "PASS: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi; }

dpkg-deb --info "$deb" | tee "$work/info"
check "package name" "grep -q '^ Package: quorvel-alert$' '$work/info'"
check "version $version" "grep -q '^ Version: $version$' '$work/info'"
# Computed from the binaries: the Qt libraries they link are among them.
check "dependencies computed from the binaries" "grep -q '^ Depends: .*libqt6widgets6' '$work/info'"
check "run-time plugins named" "grep -q '^ Depends: .*libqt6sql6-sqlite' '$work/info'"

dpkg-deb --contents "$deb" | tee "$work/contents"
for file in ./usr/bin/quorvel-alert ./usr/bin/quorvel-service ./usr/bin/quorvel-bugreport \
            ./usr/share/quorvel-alert/_mytmpf.dat ./usr/share/quorvel-alert/_smytmpf.dat \
            ./usr/share/applications/quorvel-alert.desktop \
            ./usr/share/metainfo/com.quorvel.QuorvelAlert.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/quorvel-alert.svg \
            ./usr/share/icons/hicolor/48x48/apps/quorvel-alert.png \
            ./usr/share/man/man1/quorvel-alert.1.gz ./usr/share/man/man1/quorvel-service.1.gz \
            ./usr/share/man/man1/quorvel-bugreport.1.gz \
            ./usr/share/doc/quorvel-alert/copyright ./usr/share/doc/quorvel-alert/changelog.gz \
            ./usr/lib/systemd/system/quorvel-service.service; do
  check "contains $file" "grep -q ' $file\$' '$work/contents'"
done

# The service's unit runs sandboxed, its secrets handed over as credentials.
unit="$work/unit"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/quorvel-service.service >"$unit"
for setting in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes LoadCredential=; do
  check "the unit sets $setting" "grep -q '^$setting' '$unit'"
done

# Debian's own package checker: no error (warnings and notes are printed).
lintian --no-tag-display-limit "$deb" | tee "$work/lintian" || true
check "lintian finds no error" "! grep -q '^E: ' '$work/lintian'"

dpkg-deb -x "$deb" "$work/root"
if xvfb-run -a -s "-screen 0 1024x768x24" "$here/scripts/check-start.sh" "$work/root/usr"; then
  echo "PASS: the unpacked program starts under Xvfb"
else
  echo "FAIL: the unpacked program does not start under Xvfb"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "$deb"
