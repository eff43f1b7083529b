# plasma6: Debian 13 (trixie) with Qt 6.8 and Plasma 6.3, in a chroot kept under
# $chroots/trixie. The whole ctest suite, the Debian package with lintian, and the Plasma
# cases against plasmashell 6.3 on Xvfb. Sourced by scripts/test-desktops.

trixie_packages=("${chroot_build_packages[@]}" plasma-workspace plasma-desktop kded6
    kactivitymanagerd qdbus-qt6 qt6-wayland "${picture_tools[@]}" libheif-plugin-x265)

run_plasma6() {
    local started=$SECONDS r="$chroots/trixie"
    chroot_open trixie plasma6 "Debian 13 chroot" "${trixie_packages[@]}" || return
    # The whole suite under Qt 6.8, then the Plasma 6.3 cases, both inside the chroot.
    chroot_build_and_test "$r" /build-trixie "$work/trixie-ctest.log"
    local ctest_rc=$?
    record plasma6 "ctest with Qt 6.8" "$ctest_rc" "$(grep -E 'tests passed' "$work/trixie-ctest.log")"
    local inner=(chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
        QUILLHAVEN_DESKTOPS_BUILD=/build-trixie
        QUILLHAVEN_DESKTOPS_ONLY="${QUILLHAVEN_DESKTOPS_ONLY:-}")
    [ -n "${QUILLHAVEN_DESKTOPS_ONLY:-}" ] || plasma6_package "${inner[@]}"
    "${inner[@]}" /src/scripts/test-desktops --inside plasma6 >"$work/trixie-plasma.log" 2>&1
    collect_inner_results "$work/trixie-plasma.log"
    chroot_unmount "$r"
    timings+=("plasma6 in all|$((SECONDS - started))")
}

plasma6_package() {  # plasma6_package CHROOT-COMMAND...
    local inner=("$@")
    # The Debian package for Debian 13, built with the distribution's hardening flags and
    # checked by lintian; one job at a time, as the build above.
    "${inner[@]}" DEB_BUILD_OPTIONS="parallel=${QUILLHAVEN_DESKTOPS_JOBS:-1}" bash -c 'cd /src && scripts/package' >"$work/trixie-package.log" 2>&1
    local package_rc=$? lintian_issues
    lintian_issues=$(sed -n '/^== lintian/,$p' "$work/trixie-package.log" | grep -cE '^[EW]: ')
    [ "$package_rc" = 0 ] && [ "$lintian_issues" = 0 ]
    record plasma6 "Debian 13 package builds, lintian clean" "$?" \
        "$(grep -o 'quillhaven_[^ ]*\.deb' "$work/trixie-package.log" | tail -1); lintian errors and warnings: $lintian_issues"
}
