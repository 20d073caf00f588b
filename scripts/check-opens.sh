#!/bin/bash
# check-opens.sh ROOT EXCEPTIONS FOLDER...
#
# Every file a title names is opened by one door (HostPlatform/src/Door.cpp).
# This lists each raw open of a path in the given folders of ROOT (C and C++
# sources): the C library's and the system's opens, file streams, and the
# loaders of the libraries the engine uses that open a path themselves. A
# line of EXCEPTIONS ("<file> <kind> <why>") lets one kind in one file
# through. Comments are not looked at. Exit 1 when anything is listed.
set -u
root=$1
exceptions=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2

# kind, then the pattern (extended regular expression) that finds it.
kinds=(
  fopen   '(^|[^A-Za-z0-9_])f(re)?open[[:space:]]*\('
  open    '(^|[^A-Za-z0-9_])::open(at)?[[:space:]]*\('
  open    '(^|[^A-Za-z0-9_.>:])open(at)?[[:space:]]*\([^;]*O_(RDONLY|WRONLY|RDWR|PATH|CREAT)'
  open    'SYS_open(at2?)?([^A-Za-z0-9_]|$)'
  stream  '(^|[^A-Za-z0-9_])(i|o)?fstream([[:space:]]+[A-Za-z_]|[[:space:]]*[({])'
  library '(^|[^A-Za-z0-9_])(FT_New_Face|ov_fopen|sf_open|fluid_player_add|fluid_synth_sfload|dt_load_datatree_file(_sad)?|png_image_begin_read_from_file|SDL_RWFromFile|luaL_loadfilex?|luaL_dofile)[[:space:]]*\('
  library '(\.|->)LoadFile[[:space:]]*\('
)

allowed() {  # file kind
  [ -f "$exceptions" ] || return 1
  local file kind why
  while read -r file kind why; do
    case "$file" in '' | '#'*) continue ;; esac
    [ "$file" = "$1" ] && [ "$kind" = "$2" ] && return 0
  done <"$exceptions"
  return 1
}

found=0
folders=()
for folder in "$@"; do [ -d "$root/$folder" ] && folders+=("$folder"); done
cd "$root" || exit 2
for ((k = 0; k < ${#kinds[@]}; k += 2)); do
  kind=${kinds[k]}
  pattern=${kinds[k + 1]}
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    rel=${hit%%:*}
    rest=${hit#*:}
    number=${rest%%:*}
    code=${rest#*:}
    code=${code%%//*}  # a comment's text is not code
    [[ $code =~ ^[[:space:]]*(\*|/\*) ]] && continue
    [[ $code =~ $pattern ]] || continue
    allowed "$rel" "$kind" && continue
    trimmed="${code#"${code%%[![:space:]]*}"}"
    echo "$rel:$number: $kind of a path outside the door: $trimmed"
    found=$((found + 1))
  done < <([ ${#folders[@]} -gt 0 ] && grep -rnE --include='*.cpp' --include='*.cc' --include='*.c' --include='*.h' \
    --include='*.hpp' --include='*.inl' "$pattern" "${folders[@]}" | sort -t: -k1,1 -k2,2n)
done
if [ "$found" -gt 0 ]; then
  echo "$found raw open(s) of a path outside the door: open through host::door (deviceplatform/Door.h) or contentpath::openFile, or list the file in $exceptions with why"
  exit 1
fi
echo "every open of a path in $* goes through the door"
