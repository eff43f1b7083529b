# Debian systems newer than the machine's own, each made once with debootstrap and kept
# between runs under $QUILLHAVEN_CHROOTS (/var/cache/quillhaven/chroots): making one takes
# minutes and gigabytes, so a run only adds what is missing. Sourced by scripts/test-desktops.

chroots=${QUILLHAVEN_CHROOTS:-/var/cache/quillhaven/chroots}
# The account the shells run as inside a chroot: a desktop never runs as root, and GNOME
# Shell and plasmashell behave differently when they do.
chroot_user=quillhaven

# What every chroot needs to build the project and run its tests, as scripts/setup listed it
# when the chroot was first made (the setup itself runs there too), with the pieces newer
# releases split out (Qt's SVG image plugin is in qt6-svg-plugins from
# Debian 13 on; libqt6svg6 no longer carries it).
chroot_build_packages=(cmake g++ make pkg-config qt6-base-dev qt6-image-formats-plugins libqt6svg6
    qt6-svg-plugins qt6-l10n-tools libgl-dev
    libpng-dev zlib1g-dev libjpeg62-turbo-dev libglib2.0-dev libglib2.0-bin
    gsettings-desktop-schemas googletest libgtest-dev libgmock-dev dbus dbus-daemon xvfb xauth
    x11-utils fonts-noto-cjk qt6-declarative-dev desktop-file-utils appstream man-db
    libxml2-utils imagemagick bc procps git)

chroot_mirror() {
    local mirror
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    echo "${mirror:-http://deb.debian.org/debian}"
}

# The source tree a chroot sees at /src: the work tree as it is, or, with
# QUILLHAVEN_DESKTOPS_COMMIT, that commit checked out from git, so that edits in progress in the
# work tree stay out of the build. Either way the run's folder (build/desktops) is the same.
chroot_source=""
chroot_source() {
    [ -n "$chroot_source" ] && return 0
    if [ -z "${QUILLHAVEN_DESKTOPS_COMMIT:-}" ]; then
        chroot_source=$root
        return 0
    fi
    # A clone of the project kept between runs and checked out at the commit: git rewrites
    # only the files that differ, so a build folder in the chroot rebuilds exactly what
    # changed, and scripts/package finds the git tree it copies from.
    local dir="$chroots/.source" clone="$chroots/.source-clone"
    if [ ! -d "$dir/.git" ]; then
        rm -rf "$clone"
        git clone -q --no-checkout "$root" "$clone" || return 1
        mkdir -p "$dir"
        mv "$clone/.git" "$dir/.git" && rm -rf "$clone"
        # Files already there from an earlier run keep their times where they match.
        git -C "$dir" reset -q
    fi
    # Fetched by its full name: git fetches no abbreviated commit, and HEAD means this
    # tree's HEAD, not the clone's.
    local commit
    commit=$(git -C "$root" rev-parse --verify -q "$QUILLHAVEN_DESKTOPS_COMMIT^{commit}") || return 1
    git -C "$dir" fetch -q "$root" "$commit" &&
        git -C "$dir" checkout -q -f --detach FETCH_HEAD && git -C "$dir" clean -q -fd || return 1
    mkdir -p "$dir/build/desktops"
    chroot_source=$dir
}

# One run at a time in a chroot: two would share its build folders and its account's home,
# and the first to end would unmount the other's /src. A second run waits for the first.
chroot_lock() {  # chroot_lock NAME
    local fd
    mkdir -p "$chroots"
    exec {fd}>"$chroots/.$1.lock"
    if ! flock -n "$fd"; then
        echo "  waiting for another run in the $1 chroot to end"
        flock "$fd"
    fi
}

chroot_mounted=()  # the chroots this run mounted, and so unmounts when it ends
chroot_mount() {  # chroot_mount ROOT
    local r=$1
    chroot_source || return 1
    chroot_mounted+=("$r")
    mountpoint -q "$r/proc" || mount -t proc proc "$r/proc"
    mountpoint -q "$r/sys" || mount --bind /sys "$r/sys"
    mountpoint -q "$r/dev" || mount --bind /dev "$r/dev"
    mountpoint -q "$r/dev/pts" || mount -t devpts devpts "$r/dev/pts"
    # The shells' shared memory and runtime files stay inside the chroot's own mounts.
    mountpoint -q "$r/dev/shm" || mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mountpoint -q "$r/run" || mount -t tmpfs -o mode=755 tmpfs "$r/run"
    mkdir -p "$r/src"
    mountpoint -q "$r/src" || mount --bind "$chroot_source" "$r/src"
    if [ "$chroot_source" != "$root" ]; then
        mountpoint -q "$r/src/build/desktops" || mount --bind "$work" "$r/src/build/desktops"
    fi
}
chroot_unmount() {  # chroot_unmount ROOT
    local r=$1 point
    for point in src/build/desktops src run dev/shm dev/pts dev sys proc; do
        mountpoint -q "$r/$point" && umount -l "$r/$point"
    done
}
chroot_unmount_all() {
    local r
    for r in "${chroot_mounted[@]}"; do
        chroot_unmount "$r"
    done
}

# Installed, not merely known to dpkg (a package once removed is still listed).
chroot_has_packages() {  # chroot_has_packages ROOT PACKAGES...
    local r=$1
    shift
    [ "$(chroot "$r" dpkg-query -W -f='${Status}\n' "$@" 2>/dev/null |
        grep -c 'install ok installed')" = "$#" ]
}

# Makes the chroot SUITE under $chroots/NAME when it is missing, mounts it and installs what
# is missing of PACKAGES; says how long each step took. Leaves it mounted.
chroot_ready() {  # chroot_ready NAME SUITE PACKAGES...
    local name=$1 suite=$2 r="$chroots/$1" t0
    shift 2
    if [ ! -x "$r/usr/bin/apt-get" ]; then
        mkdir -p "$chroots"
        t0=$(date +%s.%N)
        debootstrap --variant=minbase "$suite" "$r" "$(chroot_mirror)" || return 1
        echo "debootstrap $suite took $(seconds_since "$t0") s"
    fi
    cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null
    # Unstable's Release file is often past its Valid-Until on a mirror; debootstrap does
    # not look, apt does.
    echo 'Acquire::Check-Valid-Until "false";' >"$r/etc/apt/apt.conf.d/99quillhaven-valid-until"
    # Packages never start their services here: the tests start what they need themselves.
    printf '#!/bin/sh\nexit 101\n' >"$r/usr/sbin/policy-rc.d"
    chmod 755 "$r/usr/sbin/policy-rc.d"
    chroot_mount "$r" || return 1
    if ! chroot_has_packages "$r" "$@"; then
        t0=$(date +%s.%N)
        chroot "$r" apt-get update -q &&
            chroot "$r" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
                --no-install-recommends "$@" || return 1
        echo "packages for $name took $(seconds_since "$t0") s"
    fi
    # What the project itself needs today, as scripts/setup lists it (a new build dependency
    # reaches the chroots without a second list); a no-op when all of it is there.
    chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        /src/scripts/setup || return 1
    chroot "$r" id -u "$chroot_user" >/dev/null 2>&1 ||
        chroot "$r" useradd --create-home --shell /bin/bash "$chroot_user" || return 1
    # The GNOME cases play the administrator with a system dconf database of their own,
    # which dconf reads only from /etc/dconf/db; the account may write there, in this chroot
    # only.
    mkdir -p "$r/etc/dconf/db"
    chroot "$r" chown "$chroot_user" /etc/dconf/db
}

# The account's home, empty, as on a first login.
chroot_fresh_home() {  # chroot_fresh_home ROOT
    local r=$1
    rm -rf "${r:?}/home/$chroot_user"
    chroot "$r" install -d -o "$chroot_user" -g "$chroot_user" -m 700 "/home/$chroot_user"
}

# Builds the project inside the chroot into DIR with the compiler and Qt found there, one
# job at a time (the machine is shared), and runs the whole ctest suite. Extra cmake
# arguments follow DIR. DIR/quillhaven exists afterwards only if this build made it, so that
# a failed build never leaves an older app for the cases to run.
chroot_build_and_test() {  # chroot_build_and_test ROOT DIR LOG [CMAKE-ARGUMENTS...]
    local r=$1 dir=$2 log=$3
    shift 3
    # A build folder last made from the other source tree (the work tree, or a commit's
    # checkout) holds outputs newer than this tree's files, which the build would take as
    # current (moc's among them): it starts afresh.
    local stamp="$r$dir/.quillhaven-source"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$chroot_source" ]; then
        rm -rf "${r:?}$dir"
    fi
    mkdir -p "$r$dir" && echo "$chroot_source" >"$stamp"
    # A run of chosen cases alone (QUILLHAVEN_DESKTOPS_ONLY) builds without the suite.
    chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        QUILLHAVEN_DESKTOPS_ONLY="${QUILLHAVEN_DESKTOPS_ONLY:-}" \
        QUILLHAVEN_DESKTOPS_JOBS="${QUILLHAVEN_DESKTOPS_JOBS:-1}" bash -c 'dir=$1; shift; rm -f "$dir/quillhaven"; cmake -S /src -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null &&
            nice cmake --build "$dir" --parallel "${QUILLHAVEN_DESKTOPS_JOBS:-1}" &&
            { [ -n "$QUILLHAVEN_DESKTOPS_ONLY" ] ||
              { cd "$dir" && ctest --output-on-failure --parallel "$QUILLHAVEN_DESKTOPS_JOBS"; }; }' bash "$dir" "$@" >"$log" 2>&1
}

chroot_open() {  # chroot_open NAME SHELL LABEL PACKAGES...: locks the chroot and makes it ready
    local name=$1 shell=$2 label=$3
    shift 3
    chroot_lock "$name"
    if ! chroot_ready "$name" "$name" "$@" >"$work/$name-setup.log" 2>&1; then
        record "$shell" "$label ready" 1 "see build/desktops/$name-setup.log"
        chroot_unmount "$chroots/$name"
        return 1
    fi
}
