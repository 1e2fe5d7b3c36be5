#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks its fields and its
# files, installs it into a scratch root, runs the installed program there, and
# removes it again.
#   check-package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! "$cpack" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack did not build the package"
fi
debs=("$work"/out/quorv_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quorv_*.deb: ${debs[*]}"
deb=${debs[0]}

# --- fields ------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorv ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# Outputs are taken whole before they are searched: under pipefail a grep -q
# that stops at its match would leave its producer to die of SIGPIPE.
description=$(field Description)
grep -q "catalogue de sorts" <<<"$description" || fail "Description: $description"
depends=$(field Depends)
names=$(sed -e 's/([^)]*)//g' -e 's/[|,]/ /g' <<<"$depends" | tr -s ' ' '\n' | sed '/^$/d')
# The libraries the programs link (found by dpkg-shlibdeps) and what they load at run time.
for dep in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 \
    libicu72 libmdb3 libqt6sql6-sqlite qt6-translations-l10n fonts-liberation fonts-dejavu-core \
    xdg-utils; do
    grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
# Every package named must exist for this system's package manager (when it
# has package lists to ask).
if apt-cache show libc6 >/dev/null 2>&1; then
    for dep in $names; do
        apt-cache show "$dep" >/dev/null 2>&1 || fail "Depends names $dep, which no repository offers"
    done
fi

# --- files ---------------------------------------------------------------------
expected="./usr/bin/quorv
./usr/bin/quorv-rtf
./usr/share/applications/quorv.desktop
./usr/share/metainfo/io.github.quorv.Quorv.metainfo.xml
./usr/share/mime/packages/quorv.xml"
for size in 16 22 24 32 48 64 128 256; do
    expected+=$'\n'"./usr/share/icons/hicolor/${size}x${size}/apps/quorv.png"
done
expected+=$'\n'"./usr/share/quorv/quorv.html"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual" = "$(sort <<<"$expected")" ] || fail "files differ:"$'\n'"$(diff <(sort <<<"$expected") <(echo "$actual"))"

# --- install into a scratch root ---------------------------------------------
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkgr() { dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"; }
dpkgr -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
status=$(dpkgr -s quorv) || fail "dpkg -s"
grep -q "^Status: install ok installed" <<<"$status" || fail "not installed"

desktop=$root/usr/share/applications/quorv.desktop
desktop-file-validate "$desktop" || fail "desktop entry not valid"
grep -qx "Categories=Game;RolePlaying;" "$desktop" || fail "categories"
grep -qx "Exec=quorv %f" "$desktop" || fail "Exec"
grep -qx "MimeType=application/x-quorv-game;" "$desktop" || fail "MimeType"
grep -qx "Icon=quorv" "$desktop" || fail "Icon"
grep -qx "Name\[fr\]=QUORV" "$desktop" || fail "French name"
grep -qx "Comment\[fr\]=Sorts de jeu de rôle.*" "$desktop" || fail "French comment"

# Shared games: a file type of their own, known to the MIME database once installed.
# (The database is built in a copy: the package's removal must leave nothing.)
cp -r "$root/usr/share/mime" "$work/mime"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log" >&2; fail "update-mime-database"; }
grep -q '<glob pattern="\*.quorv"/>' "$work/mime/application/x-quorv-game.xml" || fail "no *.quorv glob in the MIME database"
grep -qx "application/x-quorv-game:\*.quorv" "$work/mime/globs" || fail "globs: $(cat "$work/mime/globs")"
# The AppStream description, in English and French, with its screenshot.
metainfo=$root/usr/share/metainfo/io.github.quorv.Quorv.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "metainfo not valid"; }
grep -q '<summary xml:lang="fr">Catalogue de sorts pour jeux de rôle</summary>' "$metainfo" || fail "French summary"
grep -q '<p xml:lang="fr">' "$metainfo" || fail "French description"
grep -q '<image>https://' "$metainfo" || fail "screenshot"
grep -q '<launchable type="desktop-id">quorv.desktop</launchable>' "$metainfo" || fail "launchable"
grep -q '<mediatype>application/x-quorv-game</mediatype>' "$metainfo" || fail "media type"

for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/quorv.png
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done

# The installed program keeps the catalogue in the user's data folder, never
# beside itself, even when the administrator runs it.
home=$work/home
mkdir -p "$home"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "$root/usr/bin/quorv" --exit-after-start >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "installed quorv did not start"; }
[ -f "$home/.local/share/quorv/quorv.mdb" ] || fail "no catalogue in the user's data folder"
[ ! -e "$root/usr/bin/quorv.mdb" ] || fail "catalogue written beside the installed program"
text=$("$root/usr/bin/quorv-rtf" text - <<<'{\rtf1 Boule de feu}') || fail "quorv-rtf failed"
grep -qx "Boule de feu" <<<"$text" || fail "quorv-rtf: $text"

# --- removal leaves nothing behind ----------------------------------------------
dpkgr -r quorv >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
echo "package $(basename "$deb") checked"
