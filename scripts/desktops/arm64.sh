# arm64: Debian 12 for arm64 (aarch64), the processor of Apple-silicon MacBooks, in a chroot
# under qemu-user kept under $chroots/bookworm-arm64. The project is built there with
# warnings as errors and the whole ctest suite runs; pictures of every format are rendered
# there and on this machine and compared; the arm64 Debian package is built and lintian checks
# it. Sourced by scripts/test-desktops; needs an x86-64 machine.
#
# Compiling under emulation is about ten times slower than natively. The chroot therefore
# compiles with Debian's aarch64 cross compiler: an x86-64 program, unpacked into the chroot
# with the x86-64 libraries it runs on (multiarch keeps them apart from the arm64 ones), which
# finds the chroot's own arm64 headers and libraries where a native compiler would. Everything
# else (cmake, moc, the tests, the app, dpkg, lintian) runs emulated.

# The build dependencies come from scripts/setup, which runs there too; these are the rest.
arm64_packages=(git procps build-essential debhelper lintian file)
arm64_host_packages=(qemu-user-static binfmt-support debootstrap "${picture_tools[@]}"
    imagemagick)
arm64_cross=aarch64-linux-gnu
arm64_cxx=/opt/cross/usr/bin/$arm64_cross-g++
arm64_cc=/opt/cross/usr/bin/$arm64_cross-gcc
# What the tests' programs need under qemu 7.2 (see qemu-no-pidfd.c); built in the chroot.
arm64_preload=/build-arm64-preload/qemu-no-pidfd.so

# Lets this machine run arm64 programs: qemu-user-static's binfmt entry, enabled.
arm64_binfmt() {
    [ -e /proc/sys/fs/binfmt_misc/register ] ||
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
    [ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || update-binfmts --enable qemu-aarch64 || return 1
    grep -q '^enabled' /proc/sys/fs/binfmt_misc/qemu-aarch64
}

# Unpacks the cross compiler and the x86-64 libraries it runs on into the chroot, once. The
# compiler goes under /opt/cross, since an arm64 system's own compiler has the same names in
# /usr/bin; the libraries go where the x86-64 loader looks, folders no arm64 file is in. Its
# C library's link script names /usr/aarch64-linux-gnu, which leads there too.
arm64_cross_compiler() {  # arm64_cross_compiler ROOT
    local r=$1
    chroot "$r" "$arm64_cxx" --version >/dev/null 2>&1 && return 0
    local stage names part
    stage=$(mktemp -d) || return 1
    # The compiler and everything it depends on, from this machine's own archive.
    mapfile -t names < <(apt-cache depends --recurse --no-recommends --no-suggests \
        --no-conflicts --no-breaks --no-replaces --no-enhances "g++-$arm64_cross" |
        grep -E '^[a-z0-9]' | sort -u)
    (cd "$stage" && apt-get download "${names[@]}" >/dev/null) || { rm -rf "$stage"; return 1; }
    for part in "$stage"/*.deb; do
        dpkg-deb -x "$part" "$stage/root" || { rm -rf "$stage"; return 1; }
    done
    local x86=usr/lib/x86_64-linux-gnu
    mkdir -p "$r/opt/cross" "$r/$x86" &&
        cp -a "$stage/root/usr" "$r/opt/cross/" &&
        cp -a "$stage/root/lib/x86_64-linux-gnu/." "$stage/root/$x86/." "$r/$x86/" &&
        cp -a "$stage/root/lib64" "$r/" &&
        ln -sfn "/opt/cross/usr/$arm64_cross" "$r/usr/$arm64_cross"
    local ok=$?
    rm -rf "$stage"
    [ "$ok" = 0 ] && chroot "$r" "$arm64_cxx" --version >/dev/null
}

# The chroot made and ready: Debian 12 for arm64, the project's build dependencies, the
# packaging tools and the cross compiler.
arm64_ready() {
    local r="$chroots/bookworm-arm64" t0
    if [ ! -x "$r/usr/bin/apt-get" ]; then
        mkdir -p "$chroots"
        t0=$(date +%s.%N)
        debootstrap --arch=arm64 --variant=minbase bookworm "$r" "$(chroot_mirror)" || return 1
        echo "debootstrap took $(seconds_since "$t0") s"
    fi
    # Where binfmt does not hand qemu to the kernel itself, the chroot must hold it.
    cp /usr/bin/qemu-aarch64-static "$r/usr/bin/" || return 1
    chroot_ready bookworm-arm64 bookworm "${arm64_packages[@]}" || return 1
    t0=$(date +%s.%N)
    arm64_cross_compiler "$r" || return 1
    echo "cross compiler ready after $(seconds_since "$t0") s"
}

# Runs a command in the chroot with a clean environment; extra variables first (NAME=VALUE).
arm64_in() {  # arm64_in NAME=VALUE... -- COMMAND...
    local vars=()
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    chroot "$chroots/bookworm-arm64" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        "${vars[@]}" "$@"
}

# Builds into /build-arm64 with the cross compiler and warnings as errors, then runs the whole
# ctest suite emulated.
arm64_build_and_test() {  # arm64_build_and_test LOG
    local log=$1 jobs=${QUILLHAVEN_DESKTOPS_JOBS:-$(nproc)} t0
    t0=$(date +%s.%N)
    arm64_in -- bash -c "mkdir -p ${arm64_preload%/*} &&
        $arm64_cc -O2 -shared -fPIC -o $arm64_preload /src/scripts/desktops/qemu-no-pidfd.c -ldl &&
        rm -f /build-arm64/quillhaven &&
        cmake -S /src -B /build-arm64 -DCMAKE_BUILD_TYPE=Release -DQUILLHAVEN_WERROR=ON \
            -DCMAKE_CXX_COMPILER=$arm64_cxx >/dev/null &&
        cmake --build /build-arm64 --parallel $jobs" >"$log" 2>&1
    local rc=$?
    timings+=("arm64 build (cross compiler, $jobs jobs)|$(seconds_since "$t0")")
    [ "$rc" = 0 ] || return 1
    t0=$(date +%s.%N)
    arm64_in LD_PRELOAD="$arm64_preload" -- bash -c "cd /build-arm64 &&
        ctest --output-on-failure --parallel $jobs" >>"$log" 2>&1
    rc=$?
    timings+=("arm64 ctest (emulated, $jobs jobs)|$(seconds_since "$t0")")
    return "$rc"
}

# Pictures of each format, made on this machine, rendered by both builds with the same
# arguments. sRGB pictures must come out byte for byte the same; JPEG XL pictures and pictures
# in another colour space within one level in 255 on every channel.
arm64_compare_renders() {
    local dir="$work/arm64-renders" r="$chroots/bookworm-arm64" name out
    rm -rf "$dir" && mkdir -p "$dir/pictures" "$dir/x86" "$dir/arm64" "$dir/home"
    local p=$dir/pictures
    pictures_py halves-png "$p/srgb.png" 1600 1000 200,60,40 30,120,220 240,200,40 || return 1
    pictures_py p3-png "$p/p3.png" 1600 1000 200 80 60 || return 1
    convert "$p/srgb.png" -quality 90 "$p/srgb.jpg" &&
        cwebp -quiet -q 85 "$p/srgb.png" -o "$p/srgb.webp" &&
        cjxl --quiet "$p/srgb.png" "$p/srgb.jxl" 2>/dev/null &&
        cjxl --quiet "$p/p3.png" "$p/p3.jxl" 2>/dev/null &&
        avifenc -j 1 "$p/srgb.png" "$p/srgb.avif" >/dev/null &&
        avifenc -j 1 "$p/p3.png" "$p/p3.avif" >/dev/null &&
        heif-enc -q 80 "$p/srgb.png" -o "$p/srgb.heic" >/dev/null &&
        convert "$p/srgb.png" -compress lzw "$p/srgb.tif" || return 1
    mkdir -p "$r/tmp/arm64-renders"
    mount --bind "$dir" "$r/tmp/arm64-renders" || return 1
    local failures=() args=(--size 800x500 --scale 2 --inset 32 --radius 12)
    for name in $(cd "$p" && ls); do
        local stem=${name//./-}
        env -i PATH=/usr/bin:/bin HOME="$dir/home" QT_QPA_PLATFORM=offscreen \
            "$build/quillhaven-render" "${args[@]}" --output-dir "$dir/x86/$stem" "$p/$name" >/dev/null 2>&1 ||
            { failures+=("$name: x86 render failed"); continue; }
        arm64_in HOME=/tmp/arm64-renders/home QT_QPA_PLATFORM=offscreen -- \
            /build-arm64/quillhaven-render "${args[@]}" --output-dir "/tmp/arm64-renders/arm64/$stem" \
            "/tmp/arm64-renders/pictures/$name" >/dev/null 2>&1 ||
            { failures+=("$name: arm64 render failed"); continue; }
        local a b
        a=$(ls "$dir/x86/$stem"/*.png) b=$(ls "$dir/arm64/$stem"/*.png)
        # libjxl decodes in floating point on each processor's own vector unit: its sRGB
        # pictures may differ by a level too.
        if [[ $name == srgb.* && $name != *.jxl ]]; then
            cmp -s "$a" "$b" || failures+=("$name: not byte for byte the same")
        else
            # The largest difference on any channel, in 16-bit levels (257 is one in 255).
            out=$(compare -metric PAE "$a" "$b" null: 2>&1 | cut -d' ' -f1)
            awk -v e="${out%%.*}" 'BEGIN { exit !(e <= 257) }' ||
                failures+=("$name: differs by $out/65535")
        fi
    done
    umount -l "$r/tmp/arm64-renders"
    [ "${#failures[@]}" = 0 ] || { printf '%s\n' "${failures[@]}" >"$dir/failures"; return 1; }
}

# The arm64 Debian package, built with the distribution's flags by the cross compiler, and
# lintian's errors and warnings on it.
arm64_package() {  # arm64_package LOG
    local log=$1 t0 rc issues
    t0=$(date +%s.%N)
    arm64_in CXX="$arm64_cxx" \
        DEB_BUILD_OPTIONS="parallel=${QUILLHAVEN_DESKTOPS_JOBS:-$(nproc)}" -- \
        bash -c 'cd /src && scripts/package' >"$log" 2>&1
    rc=$?
    timings+=("arm64 package and lintian|$(seconds_since "$t0")")
    issues=$(sed -n '/^== lintian/,$p' "$log" | grep -cE '^[EW]: ')
    record arm64 "arm64 Debian package builds, lintian clean" \
        "$([ "$rc" = 0 ] && [ "$issues" = 0 ]; echo $?)" \
        "$(grep -o 'quillhaven_[^ ]*_arm64\.deb' "$log" | tail -1); lintian errors and warnings: $issues"
}

run_arm64() {
    local started=$SECONDS r="$chroots/bookworm-arm64" t0
    if [ "$(uname -m)" != x86_64 ]; then
        record arm64 "arm64 chroot" 1 "needs an x86-64 machine (the cross compiler is x86-64)"
        return
    fi
    "$root/scripts/setup" "${arm64_host_packages[@]}" >/dev/null &&
        arm64_binfmt || { record arm64 "qemu-user for arm64" 1 "binfmt_misc is not usable here"; return; }
    chroot_lock bookworm-arm64
    t0=$(date +%s.%N)
    if ! arm64_ready >"$work/arm64-setup.log" 2>&1; then
        record arm64 "Debian 12 arm64 chroot ready" 1 "see build/desktops/arm64-setup.log"
        chroot_unmount "$r"
        return
    fi
    timings+=("arm64 chroot ready|$(seconds_since "$t0")")
    arm64_build_and_test "$work/arm64-ctest.log"
    record arm64 "build with warnings as errors, ctest under qemu" "$?" \
        "cross g++ $(arm64_in -- "$arm64_cxx" -dumpfullversion); $(build_outcome "$work/arm64-ctest.log")"
    if [ -x "$r/build-arm64/quillhaven-render" ]; then
        "$root/scripts/build" "$build" >/dev/null && arm64_compare_renders
        record arm64 "renders equal x86's (sRGB byte for byte, else within 1/255)" "$?" \
            "$(cat "$work/arm64-renders/failures" 2>/dev/null | paste -sd';')"
    fi
    [ -n "${QUILLHAVEN_DESKTOPS_ONLY:-}" ] || arm64_package "$work/arm64-package.log"
    chroot_unmount "$r"
    timings+=("arm64 in all|$((SECONDS - started))")
}
