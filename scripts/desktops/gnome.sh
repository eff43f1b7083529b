# GNOME: dconf and headless GNOME Shell (43 on Debian 12, the newest inside the sid chroot),
# on a private system bus beside the session bus. Sourced by scripts/test-desktops.

gnome_packages=(gnome-shell dconf-service dconf-cli gsettings-desktop-schemas imagemagick gjs qt6-wayland bc
    "${picture_tools[@]}")

bg=org.gnome.desktop.background
gdump() { dconf dump /org/gnome/desktop/background/; }
gget() { gsettings get "$bg" "$1"; }
gset() { gsettings set "$bg" "$1" "$2"; }
# The user's own settings, spelled as GNOME itself would load them, with keys left unset.
gnome_user_setup() {  # gnome_user_setup LIGHT-URI DARK-URI
    dconf reset -f /org/gnome/desktop/background/
    gset picture-uri "$1"
    gset picture-uri-dark "$2"
    gset picture-options zoom
    gset primary-color '#023C88'
}
# What GNOME Shell shows, through its own screenshot service. It answers only the names it
# trusts: GNOME 43 took org.gnome.Screenshot, GNOME 51 refuses that one ("Screenshot is not
# allowed") and takes the settings daemon's media keys, which both accept; the helper owns
# that name on the private bus, where no settings daemon runs.
gnome_screenshot() {  # gnome_screenshot FILE
    gjs -c "
const {Gio, GLib} = imports.gi;
const bus = Gio.DBus.session;
bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
    'RequestName', new GLib.Variant('(su)', ['org.gnome.SettingsDaemon.MediaKeys', 4]), null, 0, -1, null);
bus.call_sync('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
    'org.gnome.Shell.Screenshot', 'Screenshot', new GLib.Variant('(bbs)', [false, false, '$1']),
    null, 0, 10000, null);" >/dev/null 2>&1 && [ -s "$1" ]
}
shows_generated() { gget picture-uri | grep -q "/Quillhaven/Generated/quillhaven-"; }
# For a case that got no screenshot: whether GNOME Shell is still there, and still answers.
gnome_shell_state() {
    local pid
    pid=$(pgrep -n -x gnome-shell) || { echo "GNOME Shell is gone"; return; }
    if timeout 10 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
        echo "GNOME Shell (pid $pid) answers"
    else
        echo "GNOME Shell (pid $pid, state $(ps -o stat= -p "$pid" | tr -d ' ')) does not answer within 10 s"
    fi
}
# A processed picture other than the one named: the app has followed a new choice.
shows_other_generated() {  # shows_other_generated URI
    shows_generated && [ "$(gget picture-uri)" != "$1" ]
}
generated_path() { gget picture-uri | sed "s/^'file:\/\///; s/'$//"; }
# GNOME Shell fades to a new background: the screen is read again until CHECK passes on it,
# at most about ten seconds, and the last screenshot stays in SHOT.
gnome_screen_until() {  # gnome_screen_until SHOT CHECK [ARGS...]: CHECK gets SHOT first
    local shot=$1 try
    shift
    for try in 1 2 3 4 5 6 7; do
        sleep 1.5
        gnome_screenshot "$shot" || continue
        "$1" "$shot" "${@:2}" >/dev/null && return 0
    done
    [ -s "$shot" ]
}

# Photos stored turned in the formats the app decodes with their own libraries, each chosen
# while the effect is on: the shell must end up showing a processed copy, upright.
gnome_turned_photos() {  # gnome_turned_photos NAME SHELL-OK LIGHT-URI DARK-URI
    local name=$1 shell_ok=$2 format file previous generated shot ok detail
    gnome_user_setup "'$3'" "'$4'"
    cli --enable
    for format in "${turned_formats[@]}"; do
        ok=1
        if ! file=$(turned_picture "$format"); then
            detail=$file
        else
            previous=$(gget picture-uri)
            gset picture-uri "'file://$file'"
            if ! wait_for 30 shows_other_generated "$previous"; then
                cli --status
                detail="not followed: picture-uri $(gget picture-uri); status: ${out%%$'\n'*}"
            elif [ "$shell_ok" != 0 ]; then
                detail="followed, but no shell to show it"
            else
                generated=$(generated_path)
                shot="$sandbox/turned-$format.png"
                if gnome_screen_until "$shot" upright_on_screen "$generated"; then
                    detail=$(upright_on_screen "$shot" "$generated") && ok=0
                    cp "$shot" "$work/$name-turned-$format.png" 2>/dev/null
                    detail+="; build/desktops/$name-turned-$format.png"
                else
                    detail="followed, but no screenshot: $(gnome_shell_state)"
                fi
            fi
        fi
        record "$name" "turned $format chosen while on, shown upright" "$ok" "$detail"
    done
    cli --disable
}

# A light and dark pair in JPEG XL, as newer GNOME ships its own backgrounds, processed on a
# machine where no KDE image plugin (kimageformat's kimg_jxl and the rest) can be
# loaded: the app must read JPEG XL with its own decoder. The proof, in that run: no kimg_*
# file in Qt's plugin folder or beside the app and no image plugin there naming jxl, no
# QT_PLUGIN_PATH; and a dynamic linker trace (LD_DEBUG=files) of the app and every render
# command it starts, which must show the render commands running and loading libjxl, and
# no kimg_* plugin loaded by any of them. A copy of the binaries with a qt.conf of its own
# would not do: the render command runs the app's jobs before any Qt application object
# exists, so it never reads a qt.conf and searches Qt's own plugin folder whatever the app
# was told.
gnome_jpeg_xl_pair() {  # gnome_jpeg_xl_pair NAME SHELL-OK
    local name=$1 shell_ok=$2 stock=/usr/share/backgrounds/gnome light dark how
    if [ -s "$stock/adwaita-l.jxl" ] && [ -s "$stock/adwaita-d.jxl" ]; then
        light=$stock/adwaita-l.jxl dark=$stock/adwaita-d.jxl how="gnome-backgrounds' adwaita-l.jxl, adwaita-d.jxl"
    else
        # An older GNOME ships its pair in another format: the same pictures in JPEG XL.
        local variant source
        for variant in l d; do
            source=$(ls "$stock/adwaita-$variant".* 2>/dev/null | head -1)
            [ -n "$source" ] && { dwebp -quiet "$source" -o "$sandbox/adwaita-$variant.png" 2>/dev/null ||
                convert "$source" "PNG24:$sandbox/adwaita-$variant.png" 2>/dev/null; } &&
                cjxl -d 1 "$sandbox/adwaita-$variant.png" "$HOME/Pictures/adwaita-$variant.jxl" >/dev/null 2>&1
        done
        light=$HOME/Pictures/adwaita-l.jxl dark=$HOME/Pictures/adwaita-d.jxl
        how="$(basename "$(ls "$stock/adwaita-l".* 2>/dev/null | head -1)") and its dark one, made JPEG XL with cjxl"
        if [ ! -s "$light" ] || [ ! -s "$dark" ]; then
            record "$name" "JPEG XL light/dark pair, no KDE image plugin" 1 "no stock pair to make one from"
            return
        fi
    fi
    local plugins kimg naming ok=0 detail=""
    plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || /usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
    kimg=$(find "$plugins" "$build" -maxdepth 2 -name 'kimg_*' 2>/dev/null | tr '\n' ' ')
    naming=$(grep -law jxl "$plugins"/imageformats/* "$build"/imageformats/* 2>/dev/null | tr '\n' ' ')
    [ -d "$plugins/imageformats" ] && [ -z "$kimg" ] && [ -z "$naming" ] && [ -z "${QT_PLUGIN_PATH:-}" ] ||
        { ok=1; detail+="KDE or JPEG XL image plugins within reach (${plugins:-no Qt plugin folder}): $kimg$naming${QT_PLUGIN_PATH:+QT_PLUGIN_PATH=$QT_PLUGIN_PATH}; "; }

    local trace="$sandbox/linker-trace"
    mkdir -p "$trace"
    app_stop
    LD_DEBUG=files LD_DEBUG_OUTPUT="$trace/ld" app_start
    gnome_user_setup "'file://$light'" "'file://$dark'"
    local before variant key reference generated shot likeness switch_ok=1 switch_detail=""
    before=$(gdump)
    # Switched on in the light scheme, each key gets a processed copy of its own picture.
    gsettings set org.gnome.desktop.interface color-scheme default
    cli --enable
    if [ "$rc" != 0 ] || ! shows_generated; then
        ok=1 detail+="enable: $out; "
    else
        for variant in light dark; do
            key=picture-uri reference=$light
            [ "$variant" = dark ] && key=picture-uri-dark reference=$dark
            generated=$(gget "$key" | sed "s/^'file:\/\///; s/'$//")
            case $generated in
                */Quillhaven/Generated/quillhaven-*) ;;
                *) ok=1 detail+="$key holds $generated; "; continue ;;
            esac
            likeness=$(jpeg_xl_likeness "$reference" "$generated") || ok=1
            detail+="$variant: $likeness; "
        done
        [ "$(gget picture-uri)" != "$(gget picture-uri-dark)" ] || { ok=1; detail+="one copy for both; "; }
        # The user turns their desktop dark while the effect is on: GNOME now shows the
        # processed dark picture, with no new render needed.
        if [ "$shell_ok" = 0 ]; then
            for variant in light dark; do
                key=picture-uri
                [ "$variant" = dark ] && key=picture-uri-dark &&
                    gsettings set org.gnome.desktop.interface color-scheme prefer-dark
                generated=$(gget "$key" | sed "s/^'file:\/\///; s/'$//")
                shot="$sandbox/jxl-$variant.png"
                gnome_screen_until "$shot" check_band_shown "$generated"
                cp "$shot" "$work/$name-jxl-$variant.png" 2>/dev/null
                if check_band_shown "$shot" "$generated"; then
                    [ "$variant" = dark ] && switch_ok=0 switch_detail="the processed dark picture on screen"
                else
                    [ "$variant" = light ] && { ok=1; detail+="not on screen: build/desktops/$name-jxl-light.png; "; }
                    [ "$variant" = dark ] && switch_detail="not on screen: build/desktops/$name-jxl-dark.png"
                fi
            done
        else
            switch_detail="no shell to look at"
        fi
    fi
    cli --disable
    [ "$rc" = 0 ] && [ "$(gdump)" = "$before" ] || { ok=1; switch_ok=1; detail+="disable: $out; "; }
    gsettings reset org.gnome.desktop.interface color-scheme
    app_stop
    app_start

    local renders with_jxl loaded
    renders=$(grep -l 'quillhaven-render' "$trace"/ld.* 2>/dev/null | wc -l)
    with_jxl=$(grep -l 'quillhaven-render' "$trace"/ld.* 2>/dev/null | xargs -r grep -l 'file=libjxl' | wc -l)
    loaded=$(grep -ho 'file=[^ ]*imageformats/[^ ]*' "$trace"/ld.* 2>/dev/null | sed 's|.*/||' | sort -u | tr '\n' ' ')
    [ "$renders" -ge 2 ] && [ "$with_jxl" -ge 2 ] && ! grep -q 'kimg_' <<<"$loaded" ||
        { ok=1; detail+="trace: "; }
    detail+="$renders render commands traced, $with_jxl loaded libjxl; image plugins loaded: ${loaded:-none}; $how"
    record "$name" "JPEG XL light/dark pair, no KDE image plugin" "$ok" "$detail"
    record "$name" "turned dark while on: processed dark picture shown" "$switch_ok" "$switch_detail"
}
# The band at the top and a picture below it, not black: the processed copy is what shows.
# The picture is looked at low on the right, away from the app's own window (see
# upright_at).
check_band_shown() {  # check_band_shown SHOT GENERATED
    local w h gh band
    read -r w h < <(identify -format '%w %h' "$1")
    gh=$(identify -format '%h' "$2")
    band=$(($(band_rows "$2") * h / gh))
    [ "$band" -gt 0 ] && near "$(pixel "$1" $((w / 2)) $((band / 2)))" 0 0 0 &&
        ! near "$(pixel "$1" $((5 * w / 8)) $((band + 3 * (h - band) / 4)))" 0 0 0
}
# How far the processed picture is from the JPEG XL decoded by libjxl's own djxl, below the
# band: a normalised RMSE, which must stay small (the two scale differently; a wrong picture,
# crop or colour space is ten times as far). The edges, where the rounded corners and the
# outline are, are left out.
jpeg_xl_likeness() {  # jpeg_xl_likeness JXL GENERATED: prints the distance; false when too far
    local gw gh band ah distance
    read -r gw gh < <(identify -format '%w %h' "$2")
    band=$(band_rows "$2")
    ah=$((gh - band))
    djxl "$1" "$sandbox/reference.png" >/dev/null 2>&1 || { echo "djxl failed"; return 1; }
    local inner="$((gw * 8 / 10))x$((ah * 8 / 10))+$((gw / 10))+$((ah / 10))"
    # The picture covers the whole canvas, centred; the band is drawn over its top.
    convert "$sandbox/reference.png" -resize "${gw}x${gh}^" -gravity center -extent "${gw}x${gh}" \
        +gravity +repage -crop "${gw}x${ah}+0+$band" +repage -crop "$inner" +repage -depth 8 "$sandbox/reference-area.png" &&
        convert "$2" -crop "${gw}x${ah}+0+$band" +repage -crop "$inner" +repage -alpha off \
            -depth 8 "$sandbox/generated-area.png" || { echo "no comparison"; return 1; }
    distance=$(compare -metric RMSE "$sandbox/reference-area.png" "$sandbox/generated-area.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    echo "RMSE ${distance:-?} of djxl's decode"
    [ -n "$distance" ] && awk -v d="$distance" 'BEGIN { exit !(d < 0.02) }'
}

# A Display P3 photo looks the same with the effect on as without it: the processed copy
# keeps the photo's values and its profile, so a shell that converts colours (GNOME 49 on)
# converts both alike and one that does not shows both unconverted. The patch's pixel on
# GNOME Shell's own screenshot, effect off against on, within 3 levels.
gnome_display_p3() {  # gnome_display_p3 NAME SHELL-OK
    local name=$1 p3="$HOME/Pictures/display-p3.png" off="$sandbox/p3-off.png" on="$sandbox/p3-on.png"
    if [ "$2" != 0 ] || ! pictures_py p3-png "$p3" 640 400 200 80 60; then
        record "$name" "Display P3 photo: same colours with effect on" 1 "no shell or no picture"
        return
    fi
    gnome_user_setup "'file://$p3'" "'file://$p3'"
    sleep 3
    gnome_screenshot "$off"
    cli --enable
    local ok=1 detail="enable: $out" generated point shown_off shown_on
    if [ "$rc" = 0 ] && shows_generated; then
        generated=$(generated_path)
        gnome_screen_until "$on" check_band_shown "$generated"
        ok=0 detail=""
        [ -s "$off" ] && [ -s "$on" ] || { ok=1; detail="no screenshot: $(gnome_shell_state); "; }
        # Inside the patch both ways, around the middle of the screen, where GNOME 51 puts
        # the app's own window when there is no tray.
        for point in "600 350" "1300 350" "600 780" "1300 780"; do
            shown_off=$(pixel "$off" $point)
            shown_on=$(pixel "$on" $point)
            within 3 "$shown_off" "$shown_on" || ok=1
            detail+="($point) off $shown_off, on $shown_on; "
        done
        detail+="processed file $(pixel "$generated" 600 780) tagged '$(identify -format '%[icc:description]' "$generated" 2>/dev/null)' (P3 200 80 60 is sRGB 216 69 50)"
        cp "$off" "$work/$name-p3-off.png" 2>/dev/null
        cp "$on" "$work/$name-p3-on.png" 2>/dev/null
    fi
    cli --disable
    record "$name" "Display P3 photo: same colours with effect on" "$ok" "$detail"
}

# An administrator's settings: a system database of our own beside the user's, empty until a
# case locks a key. dconf looks for system databases only under /etc/dconf/db, and "dconf
# update" builds them there from their .d folders.
admin_db=/etc/dconf/db/quillhaven-test
admin_settings() {  # admin_settings [KEYFILE-TEXT LOCKS-TEXT]
    rm -rf "$admin_db.d"
    mkdir -p "$admin_db.d/locks"
    [ "$#" -eq 2 ] && printf '%s\n' "$1" >"$admin_db.d/00-admin" && printf '%s\n' "$2" >"$admin_db.d/locks/00-admin"
    dconf update  # also marks the old database stale, so running programs read the new one
}

# Fedora 44's own pair, laid out as f44-backgrounds installs it (tests/fixtures/fedora-44),
# copied into the user's data folder since the system's is not the suite's to write: each key
# gets a processed copy of its own picture, the light one shows with the band, and both keys
# come back exactly.
gnome_fedora() {  # gnome_fedora NAME SHELL-OK
    local name=$1 shell_ok=$2 ok=0 detail="" folder="$XDG_DATA_HOME/backgrounds/f44/default"
    local before variant key reference generated light_generated="" shot="$sandbox/fedora.png"
    mkdir -p "$folder" && cp "$root/tests/fixtures/fedora-44/usr/share/backgrounds/f44/default/"*.jxl "$folder/"
    [ -n "$app" ] || app_start
    gnome_user_setup "'file://$folder/f44-01-day.jxl'" "'file://$folder/f44-01-night.jxl'"
    before=$(gdump)
    cli --enable
    [ "$rc" = 0 ] || { ok=1; detail+="enable: $out; "; }
    for variant in day night; do
        key=picture-uri
        [ "$variant" = night ] && key=picture-uri-dark
        reference="$folder/f44-01-$variant.jxl"
        generated=$(gget "$key" | sed "s/^'file:\/\///; s/'$//")
        case $generated in
            */Quillhaven/Generated/quillhaven-*)
                detail+="$variant: $(jpeg_xl_likeness "$reference" "$generated"); " ||
                    ok=1
                [ "$variant" = day ] && light_generated=$generated ;;
            *) ok=1 detail+="$key holds $generated; " ;;
        esac
    done
    if [ "$shell_ok" = 0 ] && [ -n "$light_generated" ]; then
        gnome_screen_until "$shot" check_band_shown "$light_generated"
        cp "$shot" "$work/$name-fedora.png" 2>/dev/null
        check_band_shown "$shot" "$light_generated" ||
            { ok=1; detail+="not on screen: build/desktops/$name-fedora.png; "; }
    fi
    cli --disable
    [ "$rc" = 0 ] && [ "$(gdump)" = "$before" ] || { ok=1; detail+="disable: $out; "; }
    record "$name" "Fedora 44's day and night pair processed and back" "$ok" "$detail"
}

gnome_user_activity() {  # moves the pointer a little, as a user coming back does
    timeout 20 gjs "$root/scripts/desktops/nudge-pointer.js" >>"$sandbox/remote.log" 2>&1
}

# GNOME's lock screen has no picture of its own: the unlock dialog draws the desktop's
# background, blurred and dimmed. Locked with the effect on, the top of the screen is the
# band's black and the middle the picture's colour, darker. Last, as nothing unlocks it.
gnome_lock_screen() {  # gnome_lock_screen NAME SHELL_OK
    local name=$1 shell_ok=$2
    if [ "$shell_ok" = 0 ]; then
        local own locked="$sandbox/gnome-locked.png" top middle w h tr tg tb mr mg mb lock_ok=1 lock_detail
        own=$(picture lock-check.png 200 120 40)
        gnome_user_setup "'file://$own'" "'file://$own'"
        app_start
        cli --enable
        timeout 10 gdbus call --session --dest org.gnome.ScreenSaver \
            --object-path /org/gnome/ScreenSaver --method org.gnome.ScreenSaver.Lock >/dev/null 2>&1
        sleep 5
        # Locking blanks the screen; the lock screen shows once the user moves the pointer,
        # here through mutter's remote-desktop input.
        gnome_user_activity
        sleep 3
        if gnome_screenshot "$locked"; then
            cp "$locked" "$work/$name-locked.png"
            read -r w h < <(identify -format '%w %h' "$locked")
            top=$(pixel "$locked" $((w / 2)) 8)
            middle=$(pixel "$locked" $((w / 4)) $((h * 3 / 4)))
            read -r tr tg tb <<<"$top"
            read -r mr mg mb <<<"$middle"
            # Dimmed: the unlocked desktop would show the picture's own (200,120,40).
            [ "$tr" -lt 40 ] && [ "$tg" -lt 40 ] && [ "$tb" -lt 40 ] && [ "$mr" -gt 60 ] &&
                [ "$mr" -lt 170 ] && [ "$mr" -gt $((mb * 2)) ] && lock_ok=0
            lock_detail="top [$top], middle [$middle]: build/desktops/$name-locked.png"
            [ "$mr" -ge 170 ] 2>/dev/null && lock_detail="the shell did not lock: $lock_detail"
        else
            lock_detail="no screenshot while locked ($(gnome_shell_state))"
        fi
        record "$name" "lock screen draws the processed picture" "$lock_ok" "$lock_detail"
        app_stop
    fi
}

# Headless GNOME Shell on the private buses with a virtual monitor of each size, the app's
# Wayland display set once it answers; false when it does not come up.
gnome_shell_up() {  # gnome_shell_up WxH...
    local size monitors=()
    for size in "$@"; do monitors+=(--virtual-monitor "$size"); done
    XDG_SESSION_TYPE=wayland gnome-shell --headless "${monitors[@]}" --wayland --no-x11 \
        --wayland-display=quillhaven-test >"$sandbox/shell.log" 2>&1 &
    pids+=($!)
    # Software rendering on two cores: a newer shell may take longer to come up.
    wait_for 120 has_name org.gnome.Shell.Screenshot || return 1
    export WAYLAND_DISPLAY=quillhaven-test QT_QPA_PLATFORM=wayland
    # GNOME Shell starts in the overview; the desktop itself is what is checked.
    sleep 3
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive \
        '<false>' >/dev/null 2>&1
}

run_gnome() {  # run_gnome [NAME]
    local name=${1:-gnome}
    local started=$SECONDS
    new_sandbox
    export GSETTINGS_BACKEND=dconf QUILLHAVEN_DESKTOP=gnome QUILLHAVEN_NOTCH_HEIGHT=64
    admin_settings
    printf 'user-db:user\nsystem-db:quillhaven-test\n' >"$sandbox/profile"
    export DCONF_PROFILE="$sandbox/profile"
    start_bus system DBUS_SYSTEM_BUS_ADDRESS
    start_bus session DBUS_SESSION_BUS_ADDRESS
    # The shell builds its lock screen only beside a display manager and logind's seats.
    gjs "$root/scripts/desktops/fake-gdm.js" >"$sandbox/fake-gdm.log" 2>&1 &
    pids+=($!)
    wait_for 10 dbus-send --system --print-reply --dest=org.gnome.DisplayManager \
        /org/gnome/DisplayManager/Manager org.freedesktop.DBus.Properties.Get \
        string:org.gnome.DisplayManager.Manager string:Version >/dev/null 2>&1
    [ -d /run/systemd/seats ] || echo "no /run/systemd/seats: GNOME Shell will not lock" >&2
    local shell_ok=1
    command -v gnome-shell >/dev/null && gnome_shell_up 1920x1080 && shell_ok=0
    [ "$shell_ok" = 0 ] || export QT_QPA_PLATFORM=offscreen
    local version
    version=$(gnome-shell --version 2>/dev/null)
    version=${version//[^0-9.]/}
    record "$name" "GNOME Shell ${version%%.*} headless up" "$shell_ok" "$(gnome-shell --version 2>/dev/null)"
    if run_only_cases gnome "$name" "$shell_ok"; then
        stop_all
        unset DCONF_PROFILE
        return
    fi
    check_render_command "$name"

    local light dark
    light=$(picture "light one.png" 40 120 200)
    dark=$(picture dark.png 10 10 60)

    # 1. Every spelling GNOME loads comes back exactly, the dark picture included; keys the
    #    user never set stay unset (6).
    local spelling fail=0 detail=""
    for spelling in "$light" "file://localhost${light// /%20}" "FILE://${light// /%20}" \
        "file://${light// /%20}"; do
        gnome_user_setup "'$spelling'" "'file://$dark'"
        # With the plain path, two keys the user never set (6): they must stay unset.
        [ "$spelling" = "$light" ] && gsettings reset "$bg" picture-options &&
            gsettings reset "$bg" primary-color
        local before
        before=$(gdump)
        app_start || { fail=1; detail="app did not start"; break; }
        cli --enable
        if [ "$rc" != 0 ] || ! shows_generated; then fail=1; detail="enable: $out"; fi
        cli --disable
        [ "$rc" = 0 ] || { fail=1; detail="disable: $out"; }
        [ "$(gdump)" = "$before" ] || { fail=1; detail="settings differ for $spelling"; }
        app_stop
    done
    record "$name" "1 both pictures back in every spelling" "$fail" "$detail"

    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    gsettings reset "$bg" primary-color
    local before
    before=$(gdump)
    app_start
    cli --enable
    local shot="$sandbox/gnome-on.png" generated
    generated=$(gget picture-uri | sed "s/^'file:\/\///; s/'$//")
    # GNOME 51 loads a new background in a loader process of its own: on a busy machine the
    # screen can still be empty two seconds later.
    if [ "$shell_ok" = 0 ] && gnome_screen_until "$shot" check_screen "$generated" 40 120 200; then
        cp "$shot" "$work/$name-screen.png"
        check_screen "$shot" "$generated" 40 120 200
        record "$name" "band and corners on screen" "$?" "build/desktops/$name-screen.png"
    else
        record "$name" "band and corners on screen" 1 "no screenshot: $(gnome_shell_state)"
    fi

    # 2. A change of options or colour alone while on replaces the noted value.
    gset picture-options scaled
    gset primary-color '#A1B2C3'
    sleep 1
    cli --disable
    local expected
    expected=$(sed "s/^picture-options=.*/picture-options='scaled'/" <<<"$before")
    expected="$expected"$'\n'"primary-color='#A1B2C3'"
    [ "$(gdump | sort)" = "$(sort <<<"$expected" | sed '/^$/d')" ] || [ "$(gdump | grep -c "scaled\|A1B2C3")" = 2 ]
    record "$name" "2 options changed while on are kept" "$?" ""

    # 4. An unusable new picture while on: the dark key and options still come back.
    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    cli --enable
    gset picture-uri "'https://example.org/remote.jpg'"
    sleep 1
    cli --disable
    [ "$(gget picture-uri-dark)" = "'file://$dark'" ] && [ "$(gget picture-options)" = "'zoom'" ] &&
        [ "$(gget picture-uri)" = "'https://example.org/remote.jpg'" ]
    record "$name" "4 unusable picture while on" "$?" "$out"

    # 7. A missing picture gets its own message.
    gnome_user_setup "'file://$HOME/Pictures/gone.png'" "'file://$dark'"
    cli --enable
    grep -q "壁紙のファイルを読み込めません: " <<<"$out"
    record "$name" "7 missing picture named" "$?" "$out"

    # An unreadable picture chosen while on, with the user's own options, colour and dark
    # picture: the desktop shows it as they chose it, no key keeps a processed copy, the
    # status names it and the effect stays on. A readable one chosen next is processed, and
    # the restore gives back that one with the user's options.
    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    gset picture-options scaled
    cli --enable
    local damaged own_dark good unreadable_ok=0 unreadable_detail=""
    damaged=$(damaged_picture x.jpg)
    own_dark=$(picture "own dark.png" 20 20 40)
    gset picture-options zoom
    gset primary-color "'#336699'"
    gset picture-uri-dark "'file://${own_dark// /%20}'"
    gset picture-uri "'file://$damaged'"
    wait_for 15 bash -c "\"$build/quillhaven\" --status 2>&1 | grep -qF x.jpg"
    sleep 2
    cli --status
    local status_out=$out keys
    keys=$(gdump | tr '\n' ' ')
    { [ "$(gget picture-uri)" = "'file://$damaged'" ] &&
        [ "$(gget picture-uri-dark)" = "'file://${own_dark// /%20}'" ] &&
        ! gdump | grep -q "/Quillhaven/Generated/" &&
        [ "$(gget picture-options)" = "'zoom'" ] && [ "$(gget primary-color)" = "'#336699'" ]; } ||
        { unreadable_ok=1; unreadable_detail="keys while shown: $keys; "; }
    grep -qF "x.jpg" <<<"$status_out" ||
        { unreadable_ok=1; unreadable_detail+="status: ${status_out//$'\n'/ }; "; }
    app_enabled || { unreadable_ok=1; unreadable_detail+="the effect went off; "; }
    good=$(picture "good one.png" 200 160 40)
    gset picture-uri "'file://${good// /%20}'"
    wait_for 30 shows_generated ||
        { unreadable_ok=1; unreadable_detail+="readable one not processed: $(gget picture-uri); "; }
    cli --disable
    [ "$rc" = 0 ] && [ "$(gget picture-uri)" = "'file://${good// /%20}'" ] &&
        [ "$(gget picture-uri-dark)" = "'file://${own_dark// /%20}'" ] &&
        [ "$(gget picture-options)" = "'zoom'" ] && [ "$(gget primary-color)" = "'#336699'" ] ||
        { unreadable_ok=1; unreadable_detail+="after --disable ($out): $(gdump | tr '\n' ' ')"; }
    record "$name" "unreadable picture chosen while on" "$unreadable_ok" \
        "${unreadable_detail:-status: ${status_out%%$'\n'*}}"

    # A stock background as Debian's themes ship it: an XML file naming one drawing (SVG)
    # per size. The size GNOME shows on this 1920x1080 monitor is the one processed, and
    # the XML comes back exactly.
    local stock="$HOME/stock" size colour
    mkdir -p "$stock"
    for size in "1920x1080 0,160,60" "2560x1600 200,30,30" "3840x2160 30,30,200"; do
        read -r size colour <<<"$size"
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s"><rect width="%s" height="%s" fill="rgb(%s)"/></svg>\n' \
            "${size%x*}" "${size#*x}" "${size%x*}" "${size#*x}" "$colour" >"$stock/$size.svg"
    done
    printf '%s\n' '<?xml version="1.0"?>' '<background><static><duration>8640000.0</duration><file>' \
        "<size width=\"1920\" height=\"1080\">$stock/1920x1080.svg</size>" \
        "<size width=\"2560\" height=\"1600\">$stock/2560x1600.svg</size>" \
        "<size width=\"3840\" height=\"2160\">$stock/3840x2160.svg</size>" \
        '</file></static></background>' >"$stock/gnome-background.xml"
    gnome_user_setup "'file://$stock/gnome-background.xml'" "'file://$stock/gnome-background.xml'"
    before=$(gdump)
    # What GNOME Shell itself shows from the XML, to check the choice against.
    local gnome_shows=""
    if [ "$shell_ok" = 0 ] && sleep 2 && gnome_screenshot "$sandbox/gnome-xml.png"; then
        gnome_shows=$(pixel "$sandbox/gnome-xml.png" 960 900)
    fi
    cli --enable
    local xml_ok=1 xml_detail="enable: $out"
    if [ "$rc" = 0 ] && shows_generated; then
        generated=$(gget picture-uri | sed "s/^'file:\/\///; s/'$//")
        near "$(pixel "$generated" 960 900)" 0 160 60 &&
            { [ -z "$gnome_shows" ] || near "$gnome_shows" 0 160 60; } && xml_ok=0
        xml_detail="middle of the processed picture: $(pixel "$generated" 960 900); GNOME Shell showed: ${gnome_shows:-no screenshot}"
    fi
    cli --disable
    [ "$rc" = 0 ] && [ "$(gdump)" = "$before" ] || { xml_ok=1; xml_detail="disable: $out"; }
    record "$name" "stock XML background of drawings, by size, and back" "$xml_ok" "$xml_detail"

    # Debian's own default (desktop-base): a user who never chose a picture sees the
    # theme's XML of drawings. The picture GNOME Shell shows is the one processed, and the
    # keys are unset again afterwards.
    local debian_xml=/usr/share/images/desktop-base/desktop-background.xml
    if [ -e "$debian_xml" ] && [ "$shell_ok" = 0 ]; then
        dconf reset -f /org/gnome/desktop/background/
        before=$(gdump)
        local shown_default="" processed_default="" debian_ok=1
        sleep 2
        gnome_screenshot "$sandbox/gnome-debian.png" &&
            shown_default=$(pixel "$sandbox/gnome-debian.png" 700 700)
        cli --enable
        if [ "$rc" = 0 ] && shows_generated; then
            generated=$(gget picture-uri | sed "s/^'file:\/\///; s/'$//")
            processed_default=$(pixel "$generated" 700 700)
            # shellcheck disable=SC2086
            near "$processed_default" $shown_default && debian_ok=0
        fi
        cli --disable
        [ "$rc" = 0 ] && [ "$(gdump)" = "$before" ] || debian_ok=1
        record "$name" "Debian $(cut -d. -f1 /etc/debian_version) default background (XML of SVGs) and back" "$debian_ok" \
            "GNOME Shell showed $shown_default, processed $processed_default; after: $(gdump | tr '\n' ' ')"
    fi

    # Follow latency: a new picture chosen while on, until the processed copy is set.
    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    cli --enable
    local times=() i t0 next
    for i in 1 2 3 4 5 6; do
        next=$(picture "follow-$i.png" $((20 * i)) 80 160)
        t0=$(date +%s.%N)
        gset picture-uri "'file://$next'"
        wait_for 30 shows_generated
        times+=("$(echo "$(date +%s.%N) - $t0" | bc)")
    done
    latencies+=("$name|$(median_worst "${times[@]}")")
    cli --disable

    gnome_turned_photos "$name" "$shell_ok" "file://${light// /%20}" "file://$dark"
    gnome_jpeg_xl_pair "$name" "$shell_ok"
    gnome_display_p3 "$name" "$shell_ok"

    # 3. A lock that appears while on: nothing switches off, --disable fails honestly, and
    #    the restore lands once the lock is lifted.
    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    before=$(gdump)
    cli --enable
    admin_settings "[org/gnome/desktop/background]"$'\n'"picture-uri='file:///usr/share/admin.png'" \
        /org/gnome/desktop/background/picture-uri
    sleep 6
    cli --status
    local under_lock=$out on_under_lock=1
    app_enabled && on_under_lock=0
    cli --disable
    local disable_rc=$rc disable_out=$out
    admin_settings
    sleep 7
    cli --status
    [ "$on_under_lock" = 0 ] && [ "$disable_rc" != 0 ] &&
        grep -q "元の壁紙に戻しました" <<<"$out" && [ "$(gdump)" = "$before" ]
    record "$name" "3 lock: stays on, honest failure, lands when lifted" "$?" \
        "disable rc $disable_rc: $disable_out; under the lock: ${under_lock%%$'\n'*}; after: ${out%%$'\n'*}"

    # 5. A frozen settings service: the CLI answers in our words within seconds, nothing is
    #    forgotten, and the restore lands when the service resumes.
    gnome_user_setup "'file://${light// /%20}'" "'file://$dark'"
    before=$(gdump)
    cli --enable
    local service
    service=$(pgrep -n -f dconf-service)
    kill -STOP "$service"
    local t_start=$SECONDS
    cli --disable
    local frozen_rc=$rc frozen_out=$out elapsed=$((SECONDS - t_start))
    kill -CONT "$service"
    sleep 7
    [ "$frozen_rc" != 0 ] && [ "$elapsed" -le 8 ] && ! grep -q "Did not receive" <<<"$frozen_out" &&
        [ "$(gdump)" = "$before" ]
    record "$name" "5 frozen dconf-service" "$?" "rc $frozen_rc in ${elapsed}s: $frozen_out"

    # 13. The self-test proves the cycle, and says so when another instance runs.
    cli --self-test
    [ "$rc" != 0 ]
    local busy_rc=$?
    app_stop
    cli --self-test
    [ "$rc" = 0 ] && [ "$busy_rc" = 0 ]
    record "$name" "13 self-test exit status" "$?" "$out"

    # Without a tray host (GNOME Shell has none unless an extension adds one) the app shows
    # its window after a few seconds: the screen changes where it appears.
    if [ "$shell_ok" = 0 ]; then
        local bare="$sandbox/gnome-bare.png" window="$sandbox/gnome-window.png" changed
        app_start
        gnome_screenshot "$bare"
        sleep 7
        gnome_screenshot "$window"
        changed=$(compare -metric AE "$bare" "$window" null: 2>&1 | awk '{ printf "%d", $1 }')
        cp "$window" "$work/$name-no-tray-window.png"
        [ "${changed%.*}" -gt 2000 ] 2>/dev/null
        record "$name" "no tray: the app's window appears" "$?" \
            "$changed pixels changed; build/desktops/$name-no-tray-window.png"
        app_stop
    fi

    gnome_fedora "$name" "$shell_ok"
    gnome_lock_screen "$name" "$shell_ok"

    stop_all
    rm -rf "$admin_db" "$admin_db.d"
    unset DCONF_PROFILE
    timings+=("$name|$((SECONDS - started))")
}
