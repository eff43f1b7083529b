# Plasma: plasmashell on Xvfb (with or without KWin) and on "kwin_wayland --virtual"; 5.27 on
# Debian 12, newer ones inside the chroots. Sourced by scripts/test-desktops.

plasma_packages=(plasma-workspace plasma-desktop kded5 kactivitymanagerd qdbus-qt5 xvfb xauth
                 x11-utils imagemagick kwin-wayland qtwayland5 qt6-wayland bc kscreen
                 "${picture_tools[@]}")

pscript() {  # pscript JS: runs a script in plasmashell, its output in $out
    local qdbus
    qdbus=$(command -v qdbus6 || command -v qdbus || echo /usr/lib/qt6/bin/qdbus)
    out=$("$qdbus" org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript "$1" 2>&1)
}
# The image wallpaper of screen 0's desktop, as the user would set it in Plasma's dialog:
# only the keys given are written.
pset() {  # pset KEY VALUE [KEY VALUE]...
    local js='var d = desktops().filter(function (d) { return d.screen === 0; })[0];
d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];'
    while [ "$#" -ge 2 ]; do
        js+=" d.writeConfig(\"$1\", \"$2\");"
        shift 2
    done
    pscript "$js"
}
# Screen 0's wallpaper group as the shell keeps it: every key with its text.
pstate() {
    pscript 'var d = desktops().filter(function (d) { return d.screen === 0; })[0];
d.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
var keys = d.configKeys.slice().sort();
for (var i = 0; i < keys.length; ++i) print(keys[i] + "=" + d.readConfig(keys[i]) + "\n");'
    echo "$out"
}
pimage() { pstate | sed -n 's/^Image=//p'; }
plasma_shows_generated() { pimage | grep -q "/Quillhaven/Generated/quillhaven-"; }
# A processed picture other than the one named: the app has followed a new choice.
plasma_shows_other_generated() {  # plasma_shows_other_generated IMAGE
    plasma_shows_generated && [ "$(pimage)" != "$1" ]
}
# kded and the activity manager, which plasmashell needs: without the activity manager it
# loads no desktop at all.
plasma_services_up() {  # plasma_services_up VERSION
    "kded$1" >"$sandbox/kded.log" 2>&1 &
    pids+=($!)
    local kamd
    for kamd in /usr/lib/*/libexec/kactivitymanagerd /usr/libexec/kactivitymanagerd; do
        if [ -x "$kamd" ]; then
            "$kamd" >"$sandbox/kamd.log" 2>&1 &
            pids+=($!)
            break
        fi
    done
    wait_for 30 has_name org.kde.ActivityManager
}
plasma_shell_up() {
    LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_BACKEND=software plasmashell --no-respawn \
        >>"$sandbox/plasmashell.log" 2>&1 &
    pshell=$!
    pids+=("$pshell")
    wait_for 90 has_name org.kde.plasmashell && sleep 3
}

# Which picture of a package Plasma shows, against Quillhaven's choice, on three panels: a
# package whose pictures are each one colour, shown on Xvfb screens of each size.
plasma_package_choice() {  # plasma_package_choice NAME
    local name=$1 probe="$XDG_DATA_HOME/wallpapers/Probe" size i=0 fail=0 detail=""
    mkdir -p "$probe/contents/images"
    echo '{"KPlugin": {"Id": "Probe", "Name": "Probe"}}' >"$probe/metadata.json"
    for size in 1024x768 1280x800 1366x768 1440x900 1920x1080 1920x1200 2560x1440 2560x1600 \
        3200x1800 3200x2000 3840x2160 5120x2880 1080x1920; do
        # Truecolour: plasmashell 6.7 on the software renderer draws a one-bit palette PNG,
        # what ImageMagick 7 writes for one colour, as black.
        convert -size 64x40 "xc:rgb($((i * 19)),$((250 - i * 19)),$(((i * 67) % 256)))" \
            "PNG24:$probe/contents/images/$size.png"
        i=$((i + 1))
    done
    local panel saved_display=$DISPLAY
    for panel in 1920x1080 3024x1964 3456x2234; do
        app_stop
        kill "$pshell" 2>/dev/null
        wait_for 10 bash -c '! pgrep -x plasmashell >/dev/null'
        Xvfb :48 -screen 0 "${panel}x24" -nolisten tcp >"$sandbox/xvfb-$panel.log" 2>&1 &
        local xvfb=$!
        pids+=("$xvfb")
        export DISPLAY=:48
        wait_for 20 xdpyinfo >/dev/null 2>&1
        plasma_shell_up
        pset Image "$probe/" FillMode 2
        sleep 3
        import -window root "$sandbox/probe-$panel.png"
        local shown ours
        shown=$(pixel "$sandbox/probe-$panel.png" $((${panel%x*} / 2)) $((${panel#*x} / 2)))
        app_start
        cli --enable
        ours=$(pixel "$(pimage | sed 's|^file://||')" $((${panel%x*} / 2)) $((${panel#*x} / 2)))
        cli --disable
        near "$shown" $ours || { fail=1; detail+="$panel: Plasma shows [$shown], Quillhaven took [$ours]; "; }
        app_stop
        kill "$pshell" "$xvfb" 2>/dev/null
        wait_for 10 bash -c '! pgrep -x plasmashell >/dev/null'
    done
    export DISPLAY=$saved_display
    plasma_shell_up
    app_start
    record "$name" "package picture Plasma shows, on 3 panels" "$fail" "$detail"
}

# A fresh desktop (no Image key: Plasma shows the look-and-feel's default) turned on and off
# while plasmashell keeps running: the screen must show the user's desktop again, not the
# band and the processed picture, and the key must be unset again (absent, or empty, which
# Plasma reads as unset): a key changed behind the wallpaper's back can leave the processed
# picture on screen until plasmashell restarts, as the probe below shows.
# Probed on plasmashell 6.7 (Xvfb, KWin, a JPEG shown): writeConfig("Image", undefined) from
# the scripting console makes the key read empty, yet the picture stays on screen, even after
# reloadConfig(); writeConfig("Image", "") makes it read empty and the look-and-feel's default
# shows within seconds, and a reloadConfig() after it changes nothing more.
plasma_restore_live() {  # plasma_restore_live NAME MODE
    local name=$1 mode=$2 ok=0 detail=""
    app_stop
    kill "$pshell" 2>/dev/null
    wait_for 10 bash -c '! pgrep -x plasmashell >/dev/null'
    rm -f "$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc"
    plasma_shell_up
    app_start
    ! pstate | grep -q '^Image=.' || { ok=1; detail="a fresh desktop names $(pimage); "; }
    local before="$sandbox/restore-before.png" on="$sandbox/restore-on.png"
    local after="$sandbox/restore-after.png" width=1920 height=1080 changed="" waited=""
    [ "$mode" = x11 ] && sleep 2 && import -window root "$before"
    # The scripts the app sends the shell, kept beside the screenshots for a failure.
    local monitor=""
    if command -v dbus-monitor >/dev/null; then
        dbus-monitor --session "type='method_call',interface='org.kde.PlasmaShell',member='evaluateScript'" \
            >"$sandbox/restore-scripts.txt" 2>&1 &
        monitor=$!
    fi
    cli --enable
    [ "$rc" = 0 ] && plasma_shows_generated || { ok=1; detail+="enable: $out; "; }
    if [ "$mode" = x11 ]; then
        sleep 3
        import -window root "$on"
        near "$(pixel "$on" $((width / 2)) 10)" 0 0 0 || { ok=1; detail+="no band while on; "; }
    fi
    cli --disable
    [ "$rc" = 0 ] || { ok=1; detail+="disable: $out; "; }
    local key_after
    key_after=$(pstate | grep '^Image=' || echo "no Image key")
    ! grep -q '^Image=.' <<<"$key_after" || ok=1
    detail+="after restore: ${key_after}; "
    if [ "$mode" = x11 ]; then
        # Plasma fades between wallpapers: the screen is read again until it settles, at
        # most ten seconds.
        local t0=$SECONDS limit=$((width * height / 100))
        while :; do
            sleep 1
            import -window root "$after"
            changed=$(pixels_changed "$before" "$after" "${width}x$((height - 100))+0+0")
            [ -n "$changed" ] && [ "$changed" -le "$limit" ] && break
            [ $((SECONDS - t0)) -ge 10 ] && break
        done
        waited=$((SECONDS - t0))
        cp "$after" "$work/$name-restored.png"
        { [ -n "$changed" ] && [ "$changed" -le "$limit" ] &&
            ! near "$(pixel "$after" $((width / 2)) 10)" 0 0 0; } ||
            { ok=1; detail+="screen after restore differs from before in ${changed:-?} pixels, top middle $(pixel "$after" $((width / 2)) 10) (build/desktops/$name-restored.png); "; }
        detail+="settled after ${waited} s, ${changed:-?} pixels differ from before"
    else
        detail+="key only: no screenshot on Wayland"
    fi
    [ -n "$monitor" ] && kill "$monitor" 2>/dev/null
    record "$name" "restore shows the user's desktop live" "$ok" "$detail"
}

# Photos stored turned in the formats the app decodes with their own libraries, each chosen
# while the effect is on as Plasma's dialog does: plasmashell must end up showing a
# processed copy, upright. On Xvfb only, where the screen can be read.
plasma_turned_photos() {  # plasma_turned_photos NAME PICTURE
    local name=$1 format file previous generated shot ok detail try
    pset Image "file://$2" FillMode 2
    cli --enable
    for format in "${turned_formats[@]}"; do
        ok=1
        if ! file=$(turned_picture "$format"); then
            detail=$file
        else
            previous=$(pimage)
            pset Image "file://$file"
            if ! wait_for 30 plasma_shows_other_generated "$previous"; then
                cli --status
                detail="not followed: Image=$(pimage); status: ${out%%$'\n'*}"
            else
                generated=$(pimage | sed 's|^file://||')
                shot="$sandbox/turned-$format.png"
                # Plasma fades to the new picture: the screen is read until it shows.
                for try in 1 2 3 4 5 6 7 8; do
                    sleep 1.5
                    import -window root "$shot" && upright_on_screen "$shot" "$generated" >/dev/null && break
                done
                detail=$(upright_on_screen "$shot" "$generated") && ok=0
                cp "$shot" "$work/$name-turned-$format.png" 2>/dev/null
                detail+="; build/desktops/$name-turned-$format.png"
            fi
        fi
        record "$name" "turned $format chosen while on, shown upright" "$ok" "$detail"
    done
    cli --disable
}

# One Plasma session: MODE x11 runs plasmashell on Xvfb, wayland on "kwin_wayland
# --virtual"; on Xvfb, WM (kwin_x11) manages the windows when given, as in a real session.
# KDE names the shell's tools by version: VERSION 5 (Debian 12) or 6 (Debian 13 and later).
# A package with a dark set (images_dark), as Breeze's Next and the distributions' own are:
# with the effect on, the Image names a package of Quillhaven's own holding both processed
# pictures, and Plasma still picks between them by colour scheme. On screen, under Breeze and
# under a dark scheme (plasmashell restarted, as after a login), the processed picture shows
# the set Plasma itself shows for the user's package in that scheme. Switched off, the keys
# are the user's again and the package is gone.
# plasmashell saves its applets configuration 10 s after a change; stopped sooner, it starts
# again from the settings before the change. A restore that lands just before would then be
# undone behind the app's back (the desktop shows the processed picture again, its record
# gone), which is a crash of the shell, not what these cases test: they let it save first.
plasma_stop_shell() {
    sleep 11
    kill "$pshell" 2>/dev/null
    wait_for 10 bash -c '! pgrep -x plasmashell >/dev/null'
}
plasma_restart_shell() {
    app_stop
    plasma_stop_shell
    plasma_shell_up
    app_start
}
# Which set of the pair the screen shows below the band: light, dark or the colour seen.
plasma_set_shown() {  # plasma_set_shown SHOT
    local seen
    seen=$(pixel "$1" 960 900)
    # shellcheck disable=SC2086
    if near "$seen" 40 160 90; then echo light; elif near "$seen" 150 40 40; then echo dark; else echo "[$seen]"; fi
}
plasma_dark_set() {  # plasma_dark_set NAME MODE
    local name=$1 mode=$2 pair="$XDG_DATA_HOME/wallpapers/Pair" set ok=0 detail="" before
    for set in images images_dark; do
        mkdir -p "$pair/contents/$set"
    done
    echo '{"KPlugin": {"Id": "Pair", "Name": "Pair"}}' >"$pair/metadata.json"
    convert -size 1920x1080 "xc:rgb(40,160,90)" "PNG24:$pair/contents/images/1920x1080.png"
    convert -size 1920x1080 "xc:rgb(150,40,40)" "PNG24:$pair/contents/images_dark/1920x1080.png"
    local scheme shot plasmas ours package
    for scheme in light dark; do
        if [ "$scheme" = dark ]; then
            [ "$mode" = x11 ] || break
            printf '[Colors:Window]\nBackgroundNormal=35,38,41\n' >>"$XDG_CONFIG_HOME/kdeglobals"
            plasma_restart_shell
        fi
        pset Image "file://$pair/" FillMode 2
        sleep 3
        before=$(pstate)
        if [ "$mode" = x11 ]; then
            shot="$sandbox/dark-set-$scheme-off.png"
            import -window root "$shot"
            plasmas=$(plasma_set_shown "$shot")
        fi
        cli --enable
        package=$(pimage | sed 's|^file://||')
        case $package in
            */Quillhaven/Generated/quillhaven-*.wallpaper/)
                near "$(pixel "$package/contents/images/1920x1080.png" 960 900)" 40 160 90 &&
                    near "$(pixel "$package/contents/images_dark/1920x1080.png" 960 900)" 150 40 40 ||
                    { ok=1; detail+="$scheme: package pictures not the pair's; "; } ;;
            *) ok=1 detail+="$scheme: enable ($out): Image=$package; " ;;
        esac
        if [ "$mode" = x11 ]; then
            sleep 3
            shot="$sandbox/dark-set-$scheme.png"
            import -window root "$shot" && cp "$shot" "$work/$name-dark-set-$scheme.png"
            ours=$(plasma_set_shown "$shot")
            [ "$ours" = "$plasmas" ] && near "$(pixel "$shot" 960 5)" 0 0 0 ||
                { ok=1; detail+="$scheme scheme: Plasma shows the $plasmas set, with the effect on the $ours one: build/desktops/$name-dark-set-$scheme.png; "; }
            detail+="$scheme scheme: $plasmas set shown, processed; "
        fi
        cli --disable
        [ "$rc" = 0 ] && [ "$(pstate)" = "$before" ] || { ok=1; detail+="$scheme: disable ($out): $(pstate | tr '\n' ' '); "; }
        ! ls -d "$XDG_DATA_HOME"/Quillhaven/Generated/*.wallpaper >/dev/null 2>&1 ||
            { ok=1; detail+="$scheme: a package left in the generated folder; "; }
    done
    if [ "$mode" = x11 ]; then
        sed -i '/^\[Colors:Window\]$/,/^BackgroundNormal=/d' "$XDG_CONFIG_HOME/kdeglobals"
        plasma_restart_shell
    fi
    record "$name" "package with a dark set: both processed, by scheme, back" "$ok" "$detail"
}

# The lock screen's own picture (kscreenlockerrc): processed with the desktop, shown by the
# screen locker's greeter (its --testing mode, a window that locks nothing), and the file given
# back byte for byte.
plasma_lock_screen() {  # plasma_lock_screen NAME MODE
    local name=$1 mode=$2 rc_file="$XDG_CONFIG_HOME/kscreenlockerrc" ok=0 detail="" before lock desk
    [ -n "$app" ] || app_start
    lock=$(picture lock.png 90 60 160)
    desk=$(picture desk.png 40 120 200)
    printf '[Daemon]\nTimeout=10\n\n[Greeter][Wallpaper][org.kde.image][General]\nFillMode=1\nImage=file://%s\n' \
        "$lock" >"$rc_file"
    before=$(cat "$rc_file")
    pset Image "file://$desk" FillMode 2
    cli --enable
    local processed
    processed=$(sed -n 's|^Image=file://||p' "$rc_file")
    case $processed in
        */Quillhaven/Generated/quillhaven-*.png)
            near "$(pixel "$processed" 960 900)" 90 60 160 ||
                { ok=1; detail+="the lock screen's copy is not of its picture; "; } ;;
        *) ok=1 detail+="enable ($out): lock screen Image=$processed; " ;;
    esac
    local greeter
    greeter=$(ls /usr/lib/*/libexec/kscreenlocker_greet /usr/libexec/kscreenlocker_greet 2>/dev/null | head -1)
    if [ "$ok" = 0 ] && [ "$mode" = x11 ] && [ -n "$greeter" ]; then
        "$greeter" --testing >"$sandbox/greeter.log" 2>&1 &
        local greeter_pid=$! shot="$sandbox/lock-screen.png"
        sleep 8
        import -window root "$shot" && cp "$shot" "$work/$name-lock-screen.png"
        kill "$greeter_pid" 2>/dev/null
        wait "$greeter_pid" 2>/dev/null
        # With a window manager the testing greeter is a window with a title bar: the band
        # is looked for in the top rows below it.
        local y band=""
        for y in 5 20 35 50; do
            near "$(pixel "$shot" 960 "$y")" 0 0 0 && band=$y
        done
        near "$(pixel "$shot" 300 700)" 90 60 160 && [ -n "$band" ] &&
            detail+="greeter shows the processed lock picture; " ||
            { ok=1; detail+="greeter screen: [$(pixel "$shot" 300 700)], no black band in the top rows: build/desktops/$name-lock-screen.png; "; }
    fi
    cli --disable
    [ "$rc" = 0 ] && [ "$(cat "$rc_file")" = "$before" ] ||
        { ok=1; detail+="after disable ($out): $(tr '\n' ' ' <"$rc_file")"; }
    rm -f "$rc_file"
    record "$name" "lock screen picture processed and back" "$ok" "$detail"
}

# Activities, through the activity manager as Plasma's own switcher uses it: each activity's
# desktop gets a picture of its own colour, chosen while that activity shows. With two and
# then three activities: switched on in the first, every desktop holds a processed copy of
# its own picture and the screen shows one in each activity; switched off from the last, every
# desktop has its keys back exactly. Then, while on, an activity created is processed and one
# removed leaves no record and no picture behind.
kamd() {  # kamd METHOD [ARG]: the activity manager's answer in $out
    local qdbus
    qdbus=$(command -v qdbus6 || command -v qdbus || echo /usr/lib/qt6/bin/qdbus)
    out=$("$qdbus" org.kde.ActivityManager /ActivityManager/Activities \
        "org.kde.ActivityManager.Activities.$1" "${@:2}" 2>&1)
}
# The activity's desktop on screen 0, as pstate shows the current one.
pstate_of() {  # pstate_of ACTIVITY
    pscript "var all = desktopsForActivity(\"$1\"), d = null;
for (var i = 0; i < all.length; ++i) {
  all[i].currentConfigGroup = [];
  var s = Number(all[i].screen);
  if (s < 0) s = Number(all[i].readConfig(\"lastScreen\", -1));
  if (s === 0 || (s < 0 && all.length === 1)) d = all[i];
}
d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];
var keys = d.configKeys.slice().sort();
for (var k = 0; k < keys.length; ++k) print(keys[k] + \"=\" + d.readConfig(keys[k]) + \"\\n\");"
    echo "$out"
}
# Whether the activity's desktop holds a processed copy of a picture of that colour.
activity_processed() {  # activity_processed ACTIVITY R G B
    local shown
    shown=$(pstate_of "$1" | sed -n 's|^Image=file://||p')
    case $shown in
        */Quillhaven/Generated/quillhaven-*.png) near "$(pixel "$shown" 960 900)" "$2" "$3" "$4" ;;
        *) return 1 ;;
    esac
}
activity_switch() {  # activity_switch ACTIVITY
    kamd SetCurrentActivity "$1"
    local deadline=$((SECONDS + 10))
    until kamd CurrentActivity; [ "$out" = "$1" ] || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.2
    done
    sleep 2
}
activity_holds_generated() {  # activity_holds_generated ACTIVITY
    pstate_of "$1" | grep -q '^Image=file://.*/Quillhaven/Generated/quillhaven-'
}
no_record_for() {  # no_record_for ACTIVITY
    ! grep -q "activity\.$1\." "$XDG_CONFIG_HOME/Quillhaven/Quillhaven.conf"
}
plasma_activities() {  # plasma_activities NAME MODE
    local name=$1 mode=$2 ok=0 detail="" ids=() colours=("40 120 200" "200 60 10" "10 200 90")
    local befores=() count i id shot conf="$XDG_CONFIG_HOME/Quillhaven/Quillhaven.conf"
    [ -n "$app" ] || app_start
    kamd CurrentActivity
    ids=("$out")
    for count in 2 3; do
        kamd AddActivity "Quillhaven $count"
        ids+=("$out")
        # Each its own picture, chosen while it shows.
        for i in "${!ids[@]}"; do
            activity_switch "${ids[$i]}"
            # shellcheck disable=SC2086
            pset Image "file://$(picture "activity-$i.png" ${colours[$i]})" FillMode 2
            befores[$i]=$(pstate)
        done
        activity_switch "${ids[0]}"
        cli --enable
        [ "$rc" = 0 ] || { ok=1; detail+="$count: enable: $out; "; }
        for i in "${!ids[@]}"; do
            # shellcheck disable=SC2086
            activity_processed "${ids[$i]}" ${colours[$i]} ||
                { ok=1; detail+="$count: activity $i holds $(pstate_of "${ids[$i]}" | tr '\n' ' '); "; }
            if [ "$mode" = x11 ]; then
                activity_switch "${ids[$i]}"
                shot="$sandbox/activity-$count-$i.png"
                import -window root "$shot" && cp "$shot" "$work/$name-activity-$count-$i.png"
                # shellcheck disable=SC2086
                near "$(pixel "$shot" 960 5)" 0 0 0 && near "$(pixel "$shot" 300 700)" ${colours[$i]} ||
                    { ok=1; detail+="$count: activity $i on screen: [$(pixel "$shot" 300 700)] build/desktops/$name-activity-$count-$i.png; "; }
            fi
        done
        # Off from the last one.
        activity_switch "${ids[$((count - 1))]}"
        cli --disable
        [ "$rc" = 0 ] || { ok=1; detail+="$count: disable: $out; "; }
        for i in "${!ids[@]}"; do
            [ "$(pstate_of "${ids[$i]}")" = "${befores[$i]}" ] ||
                { ok=1; detail+="$count: activity $i after disable: $(pstate_of "${ids[$i]}" | tr '\n' ' '); "; }
        done
    done
    record "$name" "2 and 3 activities: each processed, shown, back from another" "$ok" "$detail"

    # Created and removed while on. On X11 only: kwin_wayland 5.27 --virtual crashes during it.
    [ "$mode" = x11 ] || return 0
    ok=0 detail=""
    activity_switch "${ids[0]}"
    cli --enable
    kamd AddActivity "Quillhaven new"
    local added=$out removed_picture
    # A new activity shows the look-and-feel's default: its processed copy is not one colour,
    # so only its being processed is looked at, and on screen once it is visited.
    wait_for 45 activity_holds_generated "$added" ||
        { ok=1; detail+="new activity holds $(pstate_of "$added" | tr '\n' ' '); "; }
    grep -q "activity\.$added\." "$conf" || { ok=1; detail+="no record for the new activity; "; }
    activity_switch "$added"
    shot="$sandbox/activity-new.png"
    import -window root "$shot" && cp "$shot" "$work/$name-activity-new.png"
    near "$(pixel "$shot" 960 5)" 0 0 0 ||
        { ok=1; detail+="the new activity on screen has no band: build/desktops/$name-activity-new.png; "; }
    activity_switch "${ids[0]}"
    removed_picture=$(pstate_of "${ids[1]}" | sed -n 's|^Image=file://||p')
    kamd RemoveActivity "${ids[1]}"
    wait_for 45 no_record_for "${ids[1]}" ||
        { ok=1; detail+="the removed activity's record stays; "; }
    wait_for 15 test ! -e "$removed_picture" ||
        { ok=1; detail+="the removed activity's picture stays: $removed_picture; "; }
    cli --disable
    for i in 0 2; do
        [ "$(pstate_of "${ids[$i]}")" = "${befores[$i]}" ] ||
            { ok=1; detail+="activity $i after disable: $(pstate_of "${ids[$i]}" | tr '\n' ' '); "; }
    done
    ! pstate_of "$added" | grep -q '/Quillhaven/Generated/' ||
        { ok=1; detail+="the new activity keeps the processed picture; "; }
    [ -z "$(find "$XDG_DATA_HOME/Quillhaven/Generated" -name 'quillhaven-*' 2>/dev/null)" ] ||
        { ok=1; detail+="generated files left after disable; "; }
    for id in "${ids[2]}" "$added"; do
        kamd RemoveActivity "$id"
    done
    record "$name" "activity created and removed while on" "$ok" "$detail"
}

# Fedora 44's own defaults, laid out as f44-backgrounds, desktop-backgrounds and
# plasma-lookandfeel-fedora install them (tests/fixtures/fedora-44), copied into the user's
# data folder: a fresh desktop under Fedora's look-and-feel shows the package Fedora -> Default
# -> F44, whose pictures are links to the JPEG XL day and night pair. With the effect on the
# desktop holds a package of Quillhaven's own with both processed; switched off, it names no
# picture again.
plasma_fedora() {  # plasma_fedora NAME MODE
    local name=$1 mode=$2 ok=0 detail="" fixture="$root/tests/fixtures/fedora-44" package before
    mkdir -p "$XDG_DATA_HOME/plasma"
    cp -a "$fixture/usr/share/wallpapers" "$fixture/usr/share/backgrounds" "$XDG_DATA_HOME/"
    cp -a "$fixture/usr/share/plasma/look-and-feel" "$XDG_DATA_HOME/plasma/"
    cp "$XDG_CONFIG_HOME/kdeglobals" "$sandbox/kdeglobals.before" 2>/dev/null
    printf '[KDE]\nLookAndFeelPackage=org.fedoraproject.fedora.desktop\n' >>"$XDG_CONFIG_HOME/kdeglobals"
    plasma_restart_shell
    [ -n "$app" ] || app_start
    pset Image ""
    sleep 2
    before=$(pstate)
    cli --enable
    package=$(pimage | sed 's|^file://||')
    case $package in
        */Quillhaven/Generated/quillhaven-*.wallpaper/)
            [ -n "$(ls "$package/contents/images" 2>/dev/null)" ] &&
                [ -n "$(ls "$package/contents/images_dark" 2>/dev/null)" ] ||
                { ok=1; detail+="our package lacks a set; "; } ;;
        *) ok=1 detail+="enable ($out): Image=$package; " ;;
    esac
    if [ "$ok" = 0 ] && [ "$mode" = x11 ]; then
        sleep 3
        local shot="$sandbox/fedora.png"
        import -window root "$shot" && cp "$shot" "$work/$name-fedora.png"
        near "$(pixel "$shot" 960 5)" 0 0 0 && ! near "$(pixel "$shot" 960 700)" 0 0 0 ||
            { ok=1; detail+="no band over a picture on screen: build/desktops/$name-fedora.png; "; }
    fi
    cli --disable
    [ "$rc" = 0 ] && [ "$(pstate)" = "$before" ] ||
        { ok=1; detail+="disable ($out): $(pstate | tr '\n' ' '); "; }
    if [ -f "$sandbox/kdeglobals.before" ]; then
        cp "$sandbox/kdeglobals.before" "$XDG_CONFIG_HOME/kdeglobals"
    else
        rm -f "$XDG_CONFIG_HOME/kdeglobals"
    fi
    plasma_restart_shell
    record "$name" "Fedora 44's default package (F44, JPEG XL day and night) processed and back" "$ok" "$detail"
}

run_plasma_session() {  # run_plasma_session NAME MODE VERSION [WM]
    local name=$1 mode=$2 version=$3 wm=${4:-}
    local started=$SECONDS
    new_sandbox
    export QUILLHAVEN_DESKTOP=plasma QUILLHAVEN_NOTCH_HEIGHT=64 XDG_CURRENT_DESKTOP=KDE
    export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$version
    start_bus session DBUS_SESSION_BUS_ADDRESS
    unset DISPLAY WAYLAND_DISPLAY
    if [ "$mode" = x11 ]; then
        local display=:47
        Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$sandbox/xvfb.log" 2>&1 &
        pids+=($!)
        export DISPLAY=$display QT_QPA_PLATFORM=xcb
        wait_for 20 xdpyinfo >/dev/null 2>&1
        if [ -n "$wm" ]; then
            LIBGL_ALWAYS_SOFTWARE=1 "$wm" --replace >"$sandbox/$wm.log" 2>&1 &
            pids+=($!)
            wait_for 30 has_name org.kde.KWin
        fi
    else
        # The packaged binary carries a file capability that a container may refuse; a copy
        # has none.
        cp "$(command -v kwin_wayland)" "$sandbox/kwin_wayland"
        "$sandbox/kwin_wayland" --virtual --width 1920 --height 1080 --socket quillhaven-kwin \
            >"$sandbox/kwin.log" 2>&1 &
        pids+=($!)
        export WAYLAND_DISPLAY=quillhaven-kwin QT_QPA_PLATFORM=wayland
        wait_for 30 test -S "$XDG_RUNTIME_DIR/quillhaven-kwin"
    fi
    plasma_services_up "$version"
    plasma_shell_up
    record "$name" "plasmashell up ($mode)" "$?" "$(plasmashell --version 2>/dev/null)"
    if run_only_cases plasma "$name" "$mode"; then
        stop_all
        return
    fi
    check_render_command "$name"

    # Stock wallpapers: a fresh desktop names no picture and shows the look-and-feel's
    # default package; a package named by its name stays that name.
    app_start
    local stock_fail=0 stock_detail=""
    cli --enable
    [ "$rc" = 0 ] && plasma_shows_generated || { stock_fail=1; stock_detail="fresh desktop: $out"; }
    cli --disable
    # Plasma 5.27 removes the key again; 6.3's scripting can only empty it, which Plasma
    # reads as unset too (it shows the look-and-feel's default).
    { [ "$rc" = 0 ] && ! pstate | grep -q '^Image=.'; } ||
        { stock_fail=1; stock_detail="Image after restore: $(pimage)"; }
    pset Image Next
    cli --enable
    [ "$rc" = 0 ] && plasma_shows_generated || { stock_fail=1; stock_detail="Next: $out"; }
    cli --disable
    [ "$(pimage)" = Next ] || { stock_fail=1; stock_detail="Image after restore: $(pimage)"; }
    record "$name" "stock wallpaper (no Image, Next) processed and back" "$stock_fail" "$stock_detail"
    [ "$mode" = x11 ] && plasma_package_choice "$name"
    plasma_dark_set "$name" "$mode"
    plasma_fedora "$name" "$mode"
    plasma_lock_screen "$name" "$mode"
    plasma_activities "$name" "$mode"
    plasma_restore_live "$name" "$mode"

    local mine bars
    mine=$(picture mine.png 40 120 200)
    # 8, 10. The user's own spelling and an unset colour come back; the bars around a picture
    #        shown "fit" have the user's colour on screen, live.
    local colour fail=0 detail=""
    for colour in "#0a141e" "10,20,30" ""; do
        pset Image "file://$mine" FillMode 1
        [ -n "$colour" ] && pset Color "$colour"
        local before
        before=$(pstate)
        cli --enable
        [ "$rc" = 0 ] && plasma_shows_generated || { fail=1; detail="enable: $out"; }
        if [ "$colour" = "" ] && [ "$mode" = x11 ]; then
            sleep 2
            import -window root "$sandbox/plasma-on.png" && cp "$sandbox/plasma-on.png" "$work/$name-screen.png"
            cp "$(pimage | sed 's|^file://||')" "$sandbox/generated.png"
        fi
        cli --disable
        [ "$rc" = 0 ] || { fail=1; detail="disable: $out"; }
        [ "$(pstate)" = "$before" ] || { fail=1; detail="settings differ with colour '$colour'"; }
        if [ "$colour" = "#0a141e" ] && [ "$mode" = x11 ]; then
            sleep 2
            import -window root "$sandbox/plasma-off.png"
            near "$(pixel "$sandbox/plasma-off.png" 5 540)" 10 20 30 ||
                { fail=1; detail="bars not drawn in the user's colour"; }
        fi
    done
    record "$name" "8/10 colours back in the user's spelling, live" "$fail" "$detail"
    if [ -s "$sandbox/plasma-on.png" ] && [ -s "$sandbox/generated.png" ]; then
        check_screen "$sandbox/plasma-on.png" "$sandbox/generated.png" 40 120 200
        record "$name" "band and corners on screen" "$?" "build/desktops/$name-screen.png"
    elif [ "$mode" = x11 ]; then
        record "$name" "band and corners on screen" 1 "no screenshot or generated file"
    fi

    # 9. Only the picture changes while on, as Plasma's dialog does: the fill mode and colour
    #    noted before stay the user's.
    pset Image "file://$mine" FillMode 3 Color "#336699"
    cli --enable
    local other
    other=$(picture other.png 200 80 20)
    pset Image "file://$other"
    wait_for 30 plasma_shows_generated
    sleep 1
    cli --disable
    [ "$(pstate)" = "Color=#336699"$'\n'"FillMode=3"$'\n'"Image=file://$other" ]
    record "$name" "9 fill mode and colour kept when following" "$?" "$(pstate | tr '\n' ' ')"

    [ "$mode" = x11 ] && plasma_turned_photos "$name" "$mine"

    # An unreadable picture chosen while on, with the user's own fill mode: the desktop shows
    # it as they chose it, no key keeps a processed copy, the status names it and the effect
    # stays on. A readable one chosen next is processed, and the restore gives back that one
    # with the user's fill mode.
    pset Image "file://$mine" FillMode 2
    cli --enable
    local damaged good unreadable_ok=0 unreadable_detail="" status_out
    damaged=$(damaged_picture x.jpg)
    pset Image "file://$damaged" FillMode 1
    wait_for 15 bash -c "\"$build/quillhaven\" --status 2>&1 | grep -qF x.jpg"
    sleep 2
    cli --status
    status_out=$out
    { [ "$(pimage)" = "file://$damaged" ] && pstate | grep -qx 'FillMode=1' &&
        ! pstate | grep -q "/Quillhaven/Generated/"; } ||
        { unreadable_ok=1; unreadable_detail="keys while shown: $(pstate | tr '\n' ' '); "; }
    grep -qF "x.jpg" <<<"$status_out" ||
        { unreadable_ok=1; unreadable_detail+="status: ${status_out//$'\n'/ }; "; }
    app_enabled || { unreadable_ok=1; unreadable_detail+="the effect went off; "; }
    good=$(picture good.png 200 160 40)
    pset Image "file://$good"
    wait_for 30 plasma_shows_generated ||
        { unreadable_ok=1; unreadable_detail+="readable one not processed: $(pimage); "; }
    cli --disable
    # One reading for the check and its detail, so the detail shows what was checked.
    local after
    after=$(pstate)
    { [ "$rc" = 0 ] && grep -qxF "Image=file://$good" <<<"$after" &&
        grep -qx 'FillMode=1' <<<"$after"; } ||
        { unreadable_ok=1
          unreadable_detail+="after --disable (rc $rc: $out): $(tr '\n' ' ' <<<"$after")"; }
    record "$name" "unreadable picture chosen while on" "$unreadable_ok" \
        "${unreadable_detail:-status: ${status_out%%$'\n'*}}"

    # Follow latency: a new picture chosen while on, until the processed copy is set.
    cli --enable
    local times=() i t0 next
    for i in 1 2 3 4 5 6; do
        next=$(picture "follow-$i.png" $((20 * i)) 80 160)
        t0=$(date +%s.%N)
        pset Image "file://$next"
        wait_for 30 plasma_shows_generated
        times+=("$(echo "$(date +%s.%N) - $t0" | bc)")
    done
    latencies+=("$name|$(median_worst "${times[@]}")")

    # 12. The shell away during a reprocess: our words, the effect stays on, and following
    #     goes on when the shell is back.
    plasma_stop_shell
    cli --reprocess
    local away_rc=$rc away_out=$out
    local on_while_away=1
    app_enabled && on_while_away=0
    plasma_shell_up
    next=$(picture back.png 90 30 30)
    pset Image "file://$next"
    wait_for 30 plasma_shows_generated
    local followed=$?
    [ "$away_rc" != 0 ] && grep -q "Plasma のシェルが起動していません" <<<"$away_out" &&
        [ "$on_while_away" = 0 ] && [ "$followed" = 0 ]
    record "$name" "12 shell away: stays on, follows afterwards" "$?" \
        "$away_out; still on: $on_while_away; followed: $followed"
    cli --disable

    # 11. Kiosk: Plasma's own message, honest exit codes.
    local restriction
    for restriction in plasma-desktop/scripting_console plasma/plasmashell/unlockedDesktop; do
        printf '[KDE Action Restrictions][$i]\n%s=false\n' "$restriction" \
            >"$XDG_CONFIG_HOME/kdeglobals"
        plasma_stop_shell
        plasma_shell_up
        cli --enable
        local kiosk_rc=$rc kiosk_out=$out
        rm -f "$XDG_CONFIG_HOME/kdeglobals"
        [ "$kiosk_rc" != 0 ] && ! grep -q "現在の壁紙を取得できませんでした" <<<"$kiosk_out" &&
            ! grep -q "ノッチを目立たなくしています" <<<"$kiosk_out"
        record "$name" "11 kiosk ${restriction##*/}: Plasma's message" "$?" \
            "enable rc $kiosk_rc: $kiosk_out"
        plasma_stop_shell
        plasma_shell_up
        cli --disable
    done

    # 13. The self-test proves the cycle, and says so when another instance runs.
    pset Image "file://$mine" FillMode 2
    cli --self-test
    local busy_rc=$rc
    app_stop
    cli --self-test
    [ "$rc" = 0 ] && [ "$busy_rc" != 0 ] && [ "$(pimage)" = "file://$mine" ]
    record "$name" "13 self-test exit status" "$?" "$out"

    # The tray host comes after the app (kded hosts Plasma's StatusNotifierWatcher): the
    # app's icon must reach it within two seconds.
    local kded_pid qdbus
    qdbus=$(command -v qdbus6 || command -v qdbus || echo /usr/lib/qt6/bin/qdbus)
    kded_pid=$(pgrep -n "kded$version")
    if [ -n "$kded_pid" ]; then
        kill "$kded_pid"
        wait_for 10 sh -c "! $qdbus | grep -q org.kde.StatusNotifierWatcher"
        app_start
        sleep 1
        "kded$version" >>"$sandbox/kded.log" 2>&1 &
        pids+=($!)
        wait_for 20 has_name org.kde.StatusNotifierWatcher
        local items=""
        wait_for 2 sh -c "$qdbus org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
            org.kde.StatusNotifierWatcher.RegisteredStatusNotifierItems | grep -q 'StatusNotifierItem-$app-'"
        items=$("$qdbus" org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
            org.kde.StatusNotifierWatcher.RegisteredStatusNotifierItems 2>&1 | tr '\n' ' ')
        grep -q "StatusNotifierItem-$app-" <<<"$items"
        local late=$?
        if [ "$mode" = x11 ]; then
            sleep 3
            import -window root "$work/$name-late-tray.png" 2>/dev/null
        fi
        record "$name" "tray host started after the app gets the icon" "$late" "registered: $items"
        app_stop
    fi

    stop_all
    timings+=("$name|$((SECONDS - started))")
}

run_plasma() {
    run_plasma_session plasma x11 5
    run_plasma_session plasma-wl wayland 5
}
