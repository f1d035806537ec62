# SPDX-License-Identifier: MIT
# Sourced by the checks of the built packages: they skip (77) when build_deb.sh skipped.
# Needs: deb_dir
if [ -f "$deb_dir/SKIPPED" ] || ! compgen -G "$deb_dir/*.deb" >/dev/null; then
    echo "SKIP: no packages were built: $(cat "$deb_dir/SKIPPED" 2>/dev/null)"
    exit 77
fi
