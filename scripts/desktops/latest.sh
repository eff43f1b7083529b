# latest: Debian unstable (sid), the newest GNOME Shell, Plasma, Qt and gcc Debian has, in a
# chroot kept under $chroots/sid. The project is built there with warnings as errors and its
# ctest suite runs; then every GNOME case runs against headless GNOME Shell and every Plasma
# case against plasmashell with KWin on Xvfb, as an unprivileged account with a fresh home.
# Sourced by scripts/test-desktops.

sid_packages=("${chroot_build_packages[@]}"
    gnome-shell gnome-backgrounds dconf-service dconf-cli gjs qt6-wayland libgl1-mesa-dri
    xwayland desktop-base
    plasma-workspace plasma-desktop kwin-x11 kded6 kactivitymanagerd qdbus-qt6
    "${picture_tools[@]}" libheif-plugin-x265)

# ctest's count when the build got that far, else the compiler's first error: a test's own
# expected error output ("libpng error: ...") must not stand in for the count.
build_outcome() {  # build_outcome LOG
    grep -m1 'tests passed' "$1" || grep -m1 'error:' "$1"
}

# Runs one session of cases inside the chroot as the unprivileged account, on a fresh home;
# its results join this run's, its screenshots land in build/desktops.
latest_session() {  # latest_session ROOT SESSION BUILD
    local r=$1 session=$2 app_build=$3 home="/home/$chroot_user"
    chroot_fresh_home "$r"
    chroot "$r" runuser -u "$chroot_user" -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 HOME="$home" USER="$chroot_user" QUILLHAVEN_DESKTOPS_BUILD="$app_build" \
        QUILLHAVEN_DESKTOPS_ONLY="${QUILLHAVEN_DESKTOPS_ONLY:-}" \
        QUILLHAVEN_DESKTOPS_WORK="$home/desktops" \
        /src/scripts/test-desktops --inside "$session" >"$work/sid-$session.log" 2>&1
    collect_inner_results "$work/sid-$session.log"
    cp "$r$home/desktops/"*.png "$work/" 2>/dev/null
    # The sandboxes' logs (the shell's, the app's) for a failed case; the home is wiped
    # at the next session.
    rm -rf "$work/sid-$session"
    cp -r "$r$home/desktops" "$work/sid-$session" 2>/dev/null
}

run_latest() {
    local started=$SECONDS r="$chroots/sid"
    chroot_open sid latest "Debian sid chroot" "${sid_packages[@]}" || return
    local versions
    versions="gcc $(chroot "$r" g++ -dumpfullversion 2>/dev/null), Qt $(chroot "$r" dpkg-query -W \
        -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
    chroot_build_and_test "$r" /build-sid "$work/sid-ctest.log" -DQUILLHAVEN_WERROR=ON
    record latest "build with warnings as errors, ctest" "$?" \
        "$versions; $(build_outcome "$work/sid-ctest.log")"
    # The shells' cases run whatever the warnings say: when only a warning stopped the build,
    # a second folder (kept too) is built without them for the cases.
    local app_build=/build-sid
    if [ ! -x "$r$app_build/quillhaven" ] && grep -q -- '-Werror' "$work/sid-ctest.log"; then
        app_build=/build-sid-warnings
        chroot_build_and_test "$r" "$app_build" "$work/sid-ctest-warnings.log" -DQUILLHAVEN_WERROR=OFF
        record latest "build with warnings allowed, ctest" "$?" \
            "$(build_outcome "$work/sid-ctest-warnings.log")"
    fi
    # GNOME Shell locks only where logind's seats folder exists (see fake-gdm.js).
    mkdir -p "$r/run/systemd/seats"
    if [ -x "$r$app_build/quillhaven" ]; then
        latest_session "$r" latest-gnome "$app_build"
        latest_session "$r" latest-gnome-monitors "$app_build"
        latest_session "$r" latest-plasma "$app_build"
    fi
    chroot_unmount "$r"
    timings+=("latest in all|$((SECONDS - started))")
}
