#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an installed tree (a cmake --install prefix, or a .deb unpacked by dpkg -x plus /usr)
# for every file where the desktop, the icon theme, man and udev look for it.
# Usage: check_tree.sh PREFIX LAYOUT
#   LAYOUT: the build's packaging/layout.sh (USB IDs as the compiler reads them, AppStream ID,
#   icon sizes, source folder, wizard module folder)
set -u

prefix=$1
# shellcheck source=/dev/null
. "$2"
vendor=$(printf '%04x' "$((PELLORIN_USB_VENDOR_ID))")
product=$(printf '%04x' "$((PELLORIN_USB_PRODUCT_ID))")
appstream_id=$PELLORIN_APPSTREAM_ID
icon_sizes=${PELLORIN_ICON_SIZES//;/ }
source_dir=$PELLORIN_SOURCE_DIR
module_dir=$PELLORIN_WIZARD_MODULE_DIR

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
need_file() {
    [ -f "$prefix/$1" ] || fail "missing $1"
}

# Programs, where the desktop entry's Exec and the shell's PATH find them.
for program in pellorin pellorin-sim; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program missing or not executable"
done

# The wizard module, where the program looks for it (its own folder's ../<libdir>/pellorin),
# exporting its one entry. The program itself must not link the GUI libraries, so a terminal
# run never loads them (libudev is not one of them: the terminal finds readers through it, and
# hidapi's hidraw back-end loads it anyway).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
module="$prefix/$module_dir/libpellorin-wizard.so"
if [ -f "$module" ]; then
    exports=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TWi]$/ { print $3 }')
    [ "$exports" = pellorin_run_wizard ] ||
        fail "$module_dir/libpellorin-wizard.so exports '$(echo $exports)', not pellorin_run_wizard"
    needed "$module" | grep -q '^libQt6Widgets\.' ||
        fail "$module_dir/libpellorin-wizard.so does not link Qt 6 Widgets"
else
    fail "missing $module_dir/libpellorin-wizard.so"
fi
if [ -x "$prefix/bin/pellorin" ]; then
    gui_libs=$(needed "$prefix/bin/pellorin" | grep -E '^lib(Qt6(Gui|Widgets)|X11|xcb)[.-]')
    [ -z "$gui_libs" ] || fail "bin/pellorin links the GUI libraries: $(echo $gui_libs)"
fi

# udev reads rules from lib/udev/rules.d (under /usr, or /usr/local for a source install).
rule="$prefix/lib/udev/rules.d/70-pellorin.rules"
if [ -f "$rule" ]; then
    ids="ATTRS{idVendor}==\"$vendor\", ATTRS{idProduct}==\"$product\""
    grep -qxF "SUBSYSTEM==\"hidraw\", $ids, TAG+=\"uaccess\"" "$rule" ||
        fail "70-pellorin.rules: no uaccess line for hidraw $vendor:$product"
    grep -qxF "SUBSYSTEM==\"tty\", $ids, ENV{ID_MM_DEVICE_IGNORE}=\"1\"" "$rule" ||
        fail "70-pellorin.rules: no ModemManager line for tty $vendor:$product"
    grep -q '@' "$rule" && fail "70-pellorin.rules: unsubstituted @VARIABLE@"
else
    fail "missing lib/udev/rules.d/70-pellorin.rules"
fi

# Desktop entry: its Exec must name an installed program and its Icon an installed icon.
desktop="$prefix/share/applications/pellorin.desktop"
if [ -f "$desktop" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_name" ] || fail "pellorin.desktop: Exec=$exec_name is not in bin/"
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
        fail "pellorin.desktop: Icon=$icon_name has no scalable icon"
else
    fail "missing share/applications/pellorin.desktop"
fi

# Icons: the drawing and one PNG of each size, whose pixels match its folder's name.
need_file share/icons/hicolor/scalable/apps/pellorin.svg
for size in $icon_sizes; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/pellorin.png"
    if [ -f "$png" ]; then
        read -r width height < <(od -An -j16 -N8 -tu1 "$png" |
            awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
            fail "${size}x${size}/apps/pellorin.png is ${width}x${height}"
    else
        fail "missing share/icons/hicolor/${size}x${size}/apps/pellorin.png"
    fi
done

# AppStream: software centres look up the metadata by the component ID and launch the entry.
# The wizard's component names the desktop entry's categories and no program of another package;
# the terminal run's component provides the program.
metainfo="$prefix/share/metainfo/$appstream_id.metainfo.xml"
if [ -f "$metainfo" ]; then
    grep -qF "<id>$appstream_id</id>" "$metainfo" || fail "metainfo: ID is not $appstream_id"
    grep -qF '<launchable type="desktop-id">pellorin.desktop</launchable>' "$metainfo" ||
        fail "metainfo: does not launch pellorin.desktop"
    grep -q '<binary>' "$metainfo" && fail "metainfo: the wizard's component names a program"
    if [ -f "$desktop" ]; then
        categories=$(sed -n 's|.*<category>\(.*\)</category>.*|\1|p' "$metainfo" | paste -sd';')
        [ "$categories;" = "$(sed -n 's/^Categories=//p' "$desktop")" ] ||
            fail "metainfo: categories '$categories' are not the desktop entry's"
    fi
else
    fail "missing share/metainfo/$appstream_id.metainfo.xml"
fi
cli_metainfo="$prefix/share/metainfo/$appstream_id.cli.metainfo.xml"
if [ -f "$cli_metainfo" ]; then
    grep -qF '<component type="console-application">' "$cli_metainfo" ||
        fail "cli metainfo: not a console-application"
    [ "$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$cli_metainfo")" = pellorin ] ||
        fail "cli metainfo: does not provide exactly the program pellorin"
else
    fail "missing share/metainfo/$appstream_id.cli.metainfo.xml"
fi

# Manual pages, compressed, where man looks for section 1.
for page in pellorin pellorin-sim; do
    gz="$prefix/share/man/man1/$page.1.gz"
    if [ -f "$gz" ]; then
        gzip -t "$gz" || fail "$page.1.gz is not a valid gzip file"
    else
        fail "missing share/man/man1/$page.1.gz"
    fi
done

# Documents: the licence (as the source's LICENSE or as a package's copyright file), the
# README whose links lead to installed files, and the wizard's screenshots beside the wizard.
need_file share/doc/pellorin/README.md
[ -f "$prefix/share/doc/pellorin/LICENSE" ] || [ -f "$prefix/share/doc/pellorin/copyright" ] ||
    fail "missing share/doc/pellorin/LICENSE (or copyright)"
"$(dirname "$0")/check_readme.sh" "$prefix/share/doc/pellorin" || failures=$((failures + 1))
if [ -d "$source_dir/docs/screenshots" ]; then
    for shot in "$source_dir"/docs/screenshots/*.png; do
        [ -e "$shot" ] || continue
        need_file "share/doc/pellorin-wizard/screenshots/$(basename "$shot")"
    done
fi
[ -z "$(find "$prefix/share/doc/pellorin" -name '*.png')" ] ||
    fail "share/doc/pellorin holds images (the wizard's screenshots belong to the wizard)"

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in $prefix"
    exit 1
fi
echo "installed tree in $prefix is complete"
