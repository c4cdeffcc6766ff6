#!/usr/bin/env bash
# packaging/package_test.sh BUILD_DIR SCRATCH: the Debian package of a configured release
# build, checked. scripts/package makes it from the build's install into a fresh folder; the
# package's list of files and its fields are checked, it is unpacked and its dosver and a
# headless worm run from there; lintian, appstreamcli and desktop-file-validate judge it,
# and any error or warning of theirs fails the test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
problems=()
problem() { problems+=("$*"); }

deb=$("$here/scripts/package" --from "$build" --out "$scratch")
version=$("$build/bin/dosten" --version | cut -d' ' -f2)
[ "$(basename "$deb")" = "dosten_${version}_$(dpkg --print-architecture).deb" ] || problem "named $(basename "$deb")"

# The menu dosten alone on the search path, the programs it runs in /usr/libexec/dosten, each
# with its manual page named as the user types it (dosten worm: dosten-worm), the windowed
# ones with a desktop entry and an icon, the metainfo, the copyright file and the changelog.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
want=(./usr/share/metainfo/org.dosten.dosten.metainfo.xml ./usr/share/doc/dosten/copyright
      ./usr/share/doc/dosten/changelog.gz ./usr/share/applications/dosten.desktop
      ./usr/share/icons/hicolor/scalable/apps/dosten.svg ./usr/share/man/man6/dosten.6.gz ./usr/bin/dosten)
for game in crosszero rocket tennis roulette levels worm; do
    want+=(./usr/libexec/dosten/$game ./usr/share/man/man6/dosten-$game.6.gz
           ./usr/share/applications/dosten-$game.desktop ./usr/share/icons/hicolor/scalable/apps/dosten-$game.svg)
done
for tool in lister painter; do
    want+=(./usr/libexec/dosten/$tool ./usr/share/man/man1/dosten-$tool.1.gz
           ./usr/share/applications/dosten-$tool.desktop ./usr/share/icons/hicolor/scalable/apps/dosten-$tool.svg)
done
for utility in dosver pctype painter-replay; do
    want+=(./usr/libexec/dosten/$utility ./usr/share/man/man1/dosten-$utility.1.gz)
done
for file in "${want[@]}"; do
    grep -qxF "$file" <<<"$contents" || problem "the package lacks $file"
done
on_path=$(grep '^\./usr/bin/.' <<<"$contents" || true)
[ "$on_path" = ./usr/bin/dosten ] || problem "on the search path: $on_path"

[ "$(dpkg-deb -f "$deb" Package)" = dosten ] || problem "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || problem "Version: $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
    grep -q "\b$library (>= " <<<"$depends" || problem "Depends lacks $library: $depends"
done

# Unpacked, the programs run from where they are.
unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked"
home=$scratch/home
mkdir -p "$home"
said=$(env HOME="$home" XDG_CONFIG_HOME="$home/config" "$unpacked/usr/bin/dosten" dosver) || problem "dosten dosver failed"
grep -q "Version MSDOS" <<<"$said" || problem "the unpacked dosten dosver said: $said"
printf 'snap title\nkey space\npolls 5\nsnap field\n' > "$scratch/worm.keys"
env HOME="$home" XDG_CONFIG_HOME="$home/config" DOSTEN_SCRIPT="$scratch/worm.keys" DOSTEN_DUMP="$scratch/dump" \
    "$unpacked/usr/bin/dosten" worm || problem "the unpacked dosten worm ended with $?"
[ -s "$scratch/dump/field.txt" ] && [ -s "$scratch/dump/final.png" ] || problem "the unpacked worm left no snapshots"

# The licence: MIT, as the copyright file and the metainfo say it.
grep -qx 'License: Expat' "$unpacked/usr/share/doc/dosten/copyright" || problem "the copyright file names no Expat licence"
grep -qF '<project_license>MIT</project_license>' "$unpacked/usr/share/metainfo/org.dosten.dosten.metainfo.xml" ||
    problem "the metainfo's project_license is not MIT"

# Their judges. lintian's informational notes are not counted.
report=$(lintian --fail-on error,warning "$deb" 2>&1) || problem "lintian: $report"
for entry in "$unpacked"/usr/share/applications/*.desktop; do
    said=$(desktop-file-validate "$entry" 2>&1) || problem "desktop-file-validate $(basename "$entry"): $said"
done
said=$(appstreamcli validate --no-net "$unpacked/usr/share/metainfo/org.dosten.dosten.metainfo.xml" 2>&1) ||
    problem "appstreamcli: $said"
for page in "$unpacked"/usr/share/man/man*/*.gz; do
    said=$(zcat "$page" | groff -ww -man -z 2>&1)
    [ -z "$said" ] || problem "groff on $(basename "$page"): $said"
done

rm -rf "$scratch"
if [ ${#problems[@]} -gt 0 ]; then
    printf 'package: %s\n' "${problems[@]}" >&2
    exit 1
fi
echo "package: $(basename "$deb") complete; Depends: $depends"
