#!/usr/bin/env bash
# check_packaging.sh CHECK --build DIR --work DIR --version X.Y.Z
#                    --programs "servoprog servoctl" --servoctl PATH
# CHECK is install_tree, desktop_entry, metainfo, man_page or deb. Each
# installs (or packs) the build tree DIR with prefix /usr under its own work
# directory and checks what landed there. Exit 0: passed; 1: failed (every
# failure is listed); 77: a tool the check needs is not installed.
set -euo pipefail

check=$1
shift
build= work= version= programs= servoctl=
while (($#)); do
    case $1 in
        --build) build=$2 ;;
        --work) work=$2 ;;
        --version) version=$2 ;;
        --programs) programs=$2 ;;
        --servoctl) servoctl=$2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift 2
done

icon_sizes=(16 22 24 32 48 64 128 256)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
    ((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
    echo "passed"
}
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed"; exit 77; }; }

fresh_work() {
    rm -rf "$work"
    mkdir -p "$work"
}

# Installs the build tree into $work/root as a /usr install.
install_tree() {
    fresh_work
    DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log"
}

# Sets REPLY to the one file matching a glob; otherwise fails, saying how
# many there were. Not for $(...): the failure must count in this shell.
one_file() {
    local what=$1 pattern=$2
    local -a found
    mapfile -t found < <(compgen -G "$pattern" || true)
    if ((${#found[@]} == 1)); then
        REPLY=${found[0]}
        return 0
    fi
    fail "$what: expected one file matching $pattern, found ${#found[@]}: ${found[*]:-}"
    return 1
}

# Width and height from a PNG's IHDR chunk, or nothing if it is no PNG.
png_size() {
    local -a b
    read -r -a b < <(od -An -tu1 -N24 "$1" | tr -s ' \n' ' ')
    local signature="${b[*]:0:8}"
    [[ $signature == "137 80 78 71 13 10 26 10" ]] || return 0
    echo "$(((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]))x$(((b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23]))"
}

# Everything a /usr install must hold, under the tree root $1.
check_tree() {
    local root=$1 usr=$1/usr share=$1/usr/share

    local usage
    for program in $programs; do
        if [[ -f $usr/bin/$program && -x $usr/bin/$program ]]; then
            # The installed program starts and answers --help, even where no
            # display can be opened.
            usage=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --help 2>&1) ||
                fail "$program --help failed: $usage"
            grep -qi "usage" <<<"$usage" || fail "$program --help prints no usage: $usage"
            local said
            said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --version 2>&1) ||
                fail "$program --version failed: $said"
            [[ $said == "$program $version" ]] || fail "$program --version prints '$said', the project is $version"
        else
            fail "program $program not installed as an executable in /usr/bin"
        fi
    done

    local rule
    if one_file "udev rule" "$usr/lib/udev/rules.d/*.rules"; then
        rule=$REPLY
        local name number
        name=$(basename "$rule")
        number=${name%%-*}
        if [[ ! $number =~ ^[0-9]+$ ]] || ((10#$number >= 73)); then
            fail "udev rule $name must sort before 73-seat-late.rules, or uaccess is never applied"
        fi
        local line
        line=$(grep -v '^[[:space:]]*#' "$rule" | grep 'hidraw' || true)
        for key in 'SUBSYSTEM=="hidraw"' 'ATTRS{idVendor}=="0471"' 'ATTRS{idProduct}=="13aa"' 'TAG+="uaccess"'; do
            [[ $line == *"$key"* ]] || fail "udev rule $name: no $key on its hidraw line"
        done
    fi

    local desktop id=
    if one_file "desktop entry" "$share/applications/*.desktop"; then
        desktop=$REPLY
        id=$(basename "$desktop" .desktop)
        local exec icon
        exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | head -n1)
        icon=$(sed -n 's/^Icon=//p' "$desktop")
        if [[ " $programs " == *" servoprog "* ]]; then
            [[ -x $usr/bin/$exec ]] || fail "desktop entry starts '$exec', which is not installed in /usr/bin"
        fi
        if [[ -z $icon ]]; then
            fail "desktop entry names no icon"
        else
            local svg=$share/icons/hicolor/scalable/apps/$icon.svg
            grep -q '<svg' "$svg" 2>/dev/null || fail "icon $icon: no SVG at ${svg#"$root"}"
            for size in "${icon_sizes[@]}"; do
                local png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
                if [[ ! -f $png ]]; then
                    fail "icon $icon: no ${size}x${size} PNG"
                elif [[ $(png_size "$png") != "${size}x${size}" ]]; then
                    fail "icon $icon: ${png#"$root"} is '$(png_size "$png")', not a ${size}x${size} PNG"
                fi
            done
        fi
    fi

    local metainfo
    if [[ -n $id ]] && one_file "metainfo" "$share/metainfo/*.metainfo.xml"; then
        metainfo=$REPLY
        [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "metainfo $(basename "$metainfo") is not named after the desktop entry $id"
        grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
        local newest
        newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
        [[ $newest == "$version" ]] || fail "metainfo's newest release is '$newest', the project is $version"
    fi

    if [[ " $programs " == *" servoctl "* ]]; then
        local completion=$share/bash-completion/completions/servoctl
        if [[ ! -f $completion ]]; then
            fail "no bash completion for servoctl at ${completion#"$root"}"
        elif ! bash -c 'source "$1" && complete -p servoctl' _ "$completion" >/dev/null 2>&1; then
            fail "${completion#"$root"} does not register a completion for servoctl"
        fi
    fi

    for program in $programs; do
        local man=$share/man/man1/$program.1.gz
        gzip -t "$man" 2>/dev/null || fail "$program has no gzip-compressed man page at ${man#"$root"}"
    done
}

# Prints the subcommands and the long options of one help text, as
# "command NAME" and "option --NAME" lines.
help_entries() {
    awk '
        /^[A-Za-z ]+:$/ { block = $0; next }
        /^[[:space:]]*$/ { block = ""; next }
        block == "Subcommands:" && match($0, /^  [a-z][-a-z0-9]*/) {
            print "command", substr($0, 3, RLENGTH - 2)
        }
        block == "Options:" && match($0, /^ +(-[A-Za-z], ?)?--[a-z][-a-z0-9]*/) {
            opt = substr($0, RSTART, RLENGTH); sub(/^.*--/, "--", opt)
            if (opt != "--help") print "option", opt
        }'
}

# Each command and each of its options has its place in the man page: a
# subsection named "servoctl COMMAND..." that mentions the option.
check_man_covers() {
    local page=$1 path=$2
    local -a words=()
    [[ -n $path ]] && read -r -a words <<<"$path"
    local help
    if ! help=$("$servoctl" "${words[@]}" --help 2>&1); then
        fail "servoctl $path --help failed: $help"
        return
    fi
    local -a commands=() options=()
    while read -r kind name; do
        if [[ $kind == command ]]; then commands+=("$name"); else options+=("$name"); fi
    done < <(help_entries <<<"$help")

    if [[ -z $path ]]; then
        for option in "${options[@]}"; do
            grep -qF -- "$option" "$page" || fail "man page does not describe the global option $option"
        done
    elif ((${#commands[@]} == 0)); then
        # The section runs from its heading to the next heading.
        local section
        section=$(awk -v head="servoctl $path" '
            /^   [^ ]/ || /^[^ ]/ { inside = ($0 == "   " head || index($0, "   " head " ") == 1) }
            inside' "$page")
        if [[ -z $section ]]; then
            fail "man page has no subsection for 'servoctl $path'"
        else
            for option in "${options[@]}"; do
                grep -qF -- "$option" <<<"$section" || fail "man page section 'servoctl $path' does not describe $option"
            done
        fi
    fi
    for command in "${commands[@]}"; do
        check_man_covers "$page" "${path:+$path }$command"
    done
}

case $check in
    install_tree)
        install_tree
        check_tree "$work/root"
        ;;
    desktop_entry)
        need desktop-file-validate
        install_tree
        for desktop in "$work"/root/usr/share/applications/*.desktop; do
            desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $(basename "$desktop")"
        done
        ;;
    metainfo)
        need appstreamcli
        install_tree
        for metainfo in "$work"/root/usr/share/metainfo/*.xml; do
            appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $(basename "$metainfo")"
        done
        ;;
    man_page)
        need man
        install_tree
        # The renderer's warnings are the pages' markup errors.
        for page in "$work"/root/usr/share/man/man1/*; do
            LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/warnings"
            [[ ! -s $work/warnings ]] || fail "$(basename "$page") has markup warnings: $(cat "$work/warnings")"
        done
        page=$work/root/usr/share/man/man1/servoctl.1.gz
        if [[ -n $servoctl ]]; then
            LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx >"$work/servoctl.txt"
            check_man_covers "$work/servoctl.txt" ""
        fi
        ;;
    deb)
        need dpkg-deb
        need dpkg-shlibdeps
        fresh_work
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
            { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; finish; }
        one_file ".deb" "$work/cpack/*.deb" || finish
        deb=$REPLY
        field() { dpkg-deb -f "$deb" "$1"; }
        [[ $(field Package) == servoprog ]] || fail "package name is '$(field Package)'"
        [[ $(field Version) == "$version" ]] || fail "package version is '$(field Version)', the project is $version"
        [[ $(field Section) == electronics ]] || fail "section is '$(field Section)'"
        [[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture is '$(field Architecture)'"
        [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer '$(field Maintainer)' is not 'Name <address>'"
        [[ $(field Description | wc -l) -ge 3 ]] || fail "description has no long text"

        dpkg-deb -x "$deb" "$work/root"
        check_tree "$work/root"

        dpkg-deb -e "$deb" "$work/control"
        if [[ -f $work/control/postinst ]]; then
            [[ -x $work/control/postinst ]] || fail "postinst is not executable"
            sh -n "$work/control/postinst" || fail "postinst is no valid shell script"
        fi

        # Every library a program loads must come from a package in Depends.
        depends=" $(field Depends | sed 's/([^)]*)//g; s/[,|]/ /g' | tr -s ' ') "
        # Read once into a file: awk leaving a pipe early would kill ldconfig
        # with SIGPIPE, and pipefail would end this script without a word.
        ldconfig -p >"$work/ldconfig.txt"
        for program in "$work"/root/usr/bin/*; do
            while read -r soname; do
                path=$(awk -v so="$soname" '$1 == so { print $NF; exit }' "$work/ldconfig.txt")
                owner=
                if [[ -n $path ]]; then
                    # Merged /usr: dpkg may know the file under either name.
                    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr${path#/usr}" 2>/dev/null ||
                        dpkg -S "${path#/usr}" 2>/dev/null || true)
                    owner=${owner%%:*}
                fi
                if [[ -z $owner ]]; then
                    fail "$(basename "$program") needs $soname, which no installed package provides"
                elif [[ $depends != *" $owner "* ]]; then
                    fail "$(basename "$program") needs $soname from $owner, which Depends lacks: $(field Depends)"
                fi
            done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
        done
        ;;
    *)
        echo "unknown check: $check" >&2
        exit 2
        ;;
esac
finish
