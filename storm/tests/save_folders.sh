#!/usr/bin/env bash
# The whole game under a storm on a save folder as a careless or hostile local user could leave
# it. The storm must end with no violation (no hang, no crash, every save it made reads back),
# and what was planted must be as the game should leave it: damaged files kept aside under names
# of their own, nothing written through a link.
#
#   storm/tests/save_folders.sh PIPKINGS_STORM CASE [EVENTS]
#
# CASE: fifo, link_to_dev_zero, huge_file, aside_name_is_a_folder, two_damaged_in_a_row,
# links_at_temporary_names, out_of_range_values, bad_token_good_backup, bad_token_no_backup,
# no_save_folder, folder_cannot_be_made.
set -euo pipefail
storm="$1"
case_name="$2"
events="${3:-2000}"
seed=4  # a storm that saves several times and restarts the game twice

work="$(mktemp -d "${TMPDIR:-/tmp}/pk-storm-folder-XXXXXX")"
trap 'rm -rf "$work"' EXIT
dir="$work/save"
mkdir "$dir"
victim="$work/victim.txt"
echo "the player's other file" > "$victim"
file="$dir/save.json"

fail() {
  echo "save folder $case_name: $*" >&2
  exit 1
}

good='{"ClearLevelAry": [2, 2, 1, 0, 0, 0, 0, 0, 0, 0], "DiceTypeFlg": false, "MoveLineFlg": true, "SoundValue": 0.4, "TutorialFlg": false}'
bad_token='{"ClearLevelAry": [2, 2, 2, 1, 0, 0, 0, 0, 0, 0], "DiceTypeFlg": false, "MoveLineFlg": true, "SoundValue": NaN, "TutorialFlg": false}'

if [ "$case_name" = folder_cannot_be_made ]; then
  # A file where a folder of the path should be: one line saying so, and a failing status.
  status=0
  "$storm" --events 10 --quiet --save-folder "$victim/save" > "$work/report" 2> "$work/errors" || status=$?
  [ "$status" -eq 1 ] || fail "the storm ended with status $status, not 1"
  grep -q "^pipkings-storm: Not a directory: $victim/save\$" "$work/errors" || fail "said '$(cat "$work/errors")'"
  [ "$(cat "$victim")" = "the player's other file" ] || fail "the file in the way was written"
  echo "save folder $case_name: said why and ended with status 1"
  exit 0
fi

args=(--save-folder "$dir")
case "$case_name" in
  fifo) mkfifo "$file" ;;
  link_to_dev_zero) ln -s /dev/zero "$file" ;;
  huge_file) head -c 400000 /dev/zero | tr '\0' ' ' > "$file" ;;
  aside_name_is_a_folder)
    printf '{broken' > "$file"
    mkdir -p "$dir/save.json.corrupt/inside" ;;
  two_damaged_in_a_row)
    printf '{first broken' > "$dir/save.json.corrupt"
    printf '{second broken' > "$file" ;;
  links_at_temporary_names) ln -s "$victim" "$dir/save.json.tmp" ;;  # the name earlier games used
  out_of_range_values)
    echo '{"ClearLevelAry": [2, 2, 7, -1, 0, 0, 0, 0, 0, 0], "SoundValue": 1e30, "TutorialFlg": false}' > "$file" ;;
  bad_token_good_backup)
    echo "$bad_token" > "$file"
    echo "$good" > "$dir/save.json.bak" ;;
  bad_token_no_backup) echo "$bad_token" > "$file" ;;
  no_save_folder) args=(--no-save-folder) ;;
  *) fail "no such case" ;;
esac

(
  if [ "$case_name" = links_at_temporary_names ]; then
    # The names the game's saves will take, at the victim and at a file that does not exist yet:
    # planted under the process id the game is about to run as, before it can save.
    for n in $(seq 0 63); do ln -s "$victim" "$dir/save.json.tmp-$BASHPID-$n"; done
    for n in $(seq 0 7); do ln -s "$work/made-through-a-link" "$dir/save.json.bak.tmp-$BASHPID-$n"; done
  fi
  exec "$storm" --events "$events" --seed "$seed" --quiet "${args[@]}"
) > "$work/report" &
pid=$!
status=0
wait "$pid" || status=$?
cat "$work/report"
[ "$status" -eq 0 ] || fail "the storm ended with status $status"
grep -q '^  violations 0$' "$work/report" || fail "violations"
saves="$(sed -n 's/.*, saves \([0-9]*\),.*/\1/p' "$work/report")"
[ -n "$saves" ] || fail "no save count in the report"

# What the game leaves of what was planted.
kept() { [ -e "$1" ] || [ -L "$1" ] || fail "nothing kept as ${1##*/}"; }
same() { [ "$(cat "$1")" = "$2" ] || fail "${1##*/} holds '$(head -c 80 "$1")', not '$2'"; }
[ "$(cat "$victim")" = "the player's other file" ] || fail "the file behind a link was written"
[ ! -e "$work/made-through-a-link" ] || fail "a file was made through a link"
if [ "$case_name" != no_save_folder ]; then
  [ "$saves" -gt 0 ] || fail "the storm saved nothing: pick another seed"
  [ -f "$file" ] && [ ! -L "$file" ] || fail "save.json is no regular file after the game's saves"
fi
case "$case_name" in
  fifo) [ -p "$dir/save.json.corrupt" ] || fail "the FIFO was not kept aside" ;;
  link_to_dev_zero) [ "$(readlink "$dir/save.json.corrupt")" = /dev/zero ] || fail "the link was not kept aside" ;;
  huge_file) [ "$(stat -c %s "$dir/save.json.corrupt")" -eq 400000 ] || fail "the huge file was not kept aside whole" ;;
  aside_name_is_a_folder)
    [ -d "$dir/save.json.corrupt/inside" ] || fail "the folder at the kept-aside name was touched"
    kept "$dir/save.json.corrupt-2"
    same "$dir/save.json.corrupt-2" '{broken' ;;
  two_damaged_in_a_row)
    same "$dir/save.json.corrupt" '{first broken'
    same "$dir/save.json.corrupt-2" '{second broken' ;;
  links_at_temporary_names)
    [ -L "$dir/save.json.tmp" ] && [ -L "$dir/save.json.tmp-$pid-0" ] || fail "a planted link was removed" ;;
  bad_token_good_backup | bad_token_no_backup) same "$dir/save.json.corrupt" "$bad_token" ;;
esac
echo "save folder $case_name: $saves saves, no violation"
