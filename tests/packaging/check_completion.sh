#!/usr/bin/env bash
# check_completion.sh SCRIPT SERVOCTL
# Sources the bash completion SCRIPT and completes command lines for the
# program SERVOCTL as bash would, checking what COMPREPLY offers.
# Exit 0: passed; 1: failed (every failure is listed).
set -uo pipefail

script=$1
servoctl=$2
# shellcheck source=/dev/null
source "$script" || { echo "FAIL: $script does not source" >&2; exit 1; }
complete -p servoctl >/dev/null 2>&1 || { echo "FAIL: $script registers no completion for servoctl" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch servo.svo servo.json fw.sfw
# One backup, in a data folder of this run's own.
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME/servoprog/backups"
head -c 95 /dev/zero >"$XDG_DATA_HOME/servoprog/backups/20250114T153012Z_A_V010A03_QEN-VSERVO01.svo"

failures=0

# complete LINE: the words of LINE (split at blanks and at '=' as bash does
# with its default COMP_WORDBREAKS), the cursor at the end of the last one.
# A LINE ending in a blank completes a new, empty word.
complete_line() {
    local line=$1
    local -a words
    read -r -a words <<<"${line//=/ = }"
    [[ $line == *" " ]] && words+=("")
    COMP_WORDS=("$servoctl" "${words[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="servoctl $line"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _servoctl
}

# LINE, the words that must be offered, the words that must not ('-' none).
cases=(
    " |list info read save write update package svo|--quiet"
    "pa|package|list"
    "--|--emulate --device --trace --quiet --version --help|list"
    "write --|--set --quiet --emulate|--json"
    "read --|--json --quiet|--set"
    "package |encrypt decrypt check|list"
    "svo |show set new|encrypt"
    "svo new --|--force|--set"
    "save --|--force|--json"
    "write --set |angle= lost_signal= sensitivity= proptl=|list"
    "write --set lost|lost_signal=|angle="
    "--quiet write --set sen|sensitivity=|-"
    "svo set servo.svo l1|l1_time= l1_power=|l2_time="
    "write |servo.svo|angle= servo.json fw.sfw"
    "update |fw.sfw|servo.svo servo.json"
    "diff |servo.svo|fw.sfw"
    "restore |servo.svo 20250114T153012Z_A_V010A03_QEN-VSERVO01.svo|fw.sfw"
    "write --set lost_signal=|Release Keep_Position Go_Neutral_Position 0 2|true"
    "write --set lost_signal=Ke|Keep_Position|Release"
    "write --set inversion=|true false|0"
    "svo set servo.svo sensitivity=|Ultra_High 3|true"
    "--emulate=serv|servo.svo servo.json|list"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r line offered absent <<<"$entry"
    complete_line "$line"
    got=" ${COMPREPLY[*]} "
    for word in $offered; do
        [[ $got == *" $word "* ]] || { echo "FAIL: 'servoctl $line' does not offer $word; offers:$got" >&2; failures=$((failures + 1)); }
    done
    [[ $absent == - ]] && continue
    for word in $absent; do
        [[ $got != *" $word "* ]] || { echo "FAIL: 'servoctl $line' offers $word; offers:$got" >&2; failures=$((failures + 1)); }
    done
done

((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "passed"
