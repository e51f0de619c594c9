# bash completion for tavri, tavri-export and tavri-import: their options
# and the values they take, the option letters, .SDT songs, MIDI files,
# disk images and the songs inside them (IMAGE::NAME.SDT, read with
# tavri-export list). Installed as share/bash-completion/completions/NAME
# for each of the three, where bash-completion loads it on first use; it
# needs nothing of bash-completion itself.

# The long options of each program as --help lists them: "--name=" for
# one that takes a value (as --name=VALUE or --name VALUE), both "--name"
# and "--name=" for one whose value is optional (only after "=").
_tavri_options="--headless --script= --mpu= --serial= --midi-in= --fm= --midi-log= --fm-log= --wav=
  --mouse= --timer-clock= --data-dir= --scale= --disk= --partition= --disk-write --recovery=
  --follow= --lang= --songs= --audio= --list-devices --help --version -h -V"
_tavri_export_commands="info midi wav vgm s98 png musicxml audio list"
_tavri_export_all_options="--from= --fm --synth --synth= --rate= --page= --all --scheme=
  --data-dir= --help --version -h -V"
_tavri_import_options="--track= --channel= --part= --help --version -h -V"
# The names disk images go by (raw dumps, d88, fdi, hdi, nhd).
_tavri_image_pattern='*.@([dD]88|[dD]98|88[dD]|[fF][dD][iI]|[hH][dD][iI]|[nN][hH][dD]|[hH][dD][mM]|[iI][mM][gG]|[xX][dD][fF]|[tT][fF][dD]|[dD][uU][pP])'

# The options tavri-export takes after COMMAND.
_tavri_export_options() {
  case $1 in
    midi | vgm | s98) echo "--from= --data-dir=" ;;
    wav | audio) echo "--fm --synth --synth= --rate= --from= --data-dir=" ;;
    png) echo "--page= --all --scheme= --data-dir=" ;;
    musicxml) echo "--data-dir=" ;;
  esac
}

# Whether option $1 takes the next word as its value, among options $2:
# it is listed with "=" and not without.
_tavri_takes_next() {
  local word needs=""
  [[ $1 == --* && $1 != *=* ]] || return 1
  for word in $2; do
    [ "$word" = "$1" ] && return 1
    [ "$word" = "$1=" ] && needs=1
  done
  [ -n "$needs" ]
}

# Adds to COMPREPLY the words of $2 that begin with $1.
_tavri_add_words() {
  local word
  for word in $2; do
    [[ $word == "$1"* ]] && COMPREPLY+=("$word")
  done
}

# Adds to COMPREPLY the folders that begin with $1, with their "/".
_tavri_add_folders() {
  local folder quoted
  local -a found
  mapfile -t found < <(compgen -d -- "$1")
  for folder in "${found[@]}"; do
    printf -v quoted %q "$folder"
    COMPREPLY+=("$quoted/")
  done
}

# Adds to COMPREPLY the files (no folders) that begin with $1 and match
# the pattern $2, each with $3 after it.
_tavri_add_matching() {
  local file quoted extglob_was=on
  local -a found
  shopt -q extglob || { extglob_was=off; shopt -s extglob; }
  mapfile -t found < <(compgen -f -X "!$2" -- "$1")
  [ $extglob_was = off ] && shopt -u extglob
  for file in "${found[@]}"; do
    [ -d "$file" ] && continue
    printf -v quoted %q "$file"
    COMPREPLY+=("$quoted${3:-}")
  done
}

# Folders and the files that match $2.
_tavri_add_files() {
  _tavri_add_folders "$1"
  _tavri_add_matching "$1" "$2"
}

# Songs inside a disk image: $1 is IMAGE::[FOLDER/]PART.
_tavri_add_image_songs() {
  local image=${1%%::*} inside=${1#*::} folder="" name lister
  [[ $inside == */* ]] && folder=${inside%/*}
  lister=$(command -v tavri-export 2>/dev/null)
  [ -n "$lister" ] && [ -f "$image" ] || return 0
  while read -r _ _ _ name; do
    [ -n "$name" ] || continue
    name="$image::${folder:+$folder/}$name"
    [[ $name == "$1"* ]] && COMPREPLY+=("$name")
  done < <("$lister" list "$image${folder:+::$folder}" 2>/dev/null)
}

# A song: a .SDT file; for the tools ($2 set) also a disk image, offered
# with "::" to go on with the song inside it, and those songs.
_tavri_add_songs() {
  if [ -n "${2:-}" ] && [[ $1 == *::* ]]; then
    _tavri_add_image_songs "$1"
    return
  fi
  _tavri_add_files "$1" '*.[sS][dD][tT]'
  [ -n "${2:-}" ] && _tavri_add_matching "$1" "$_tavri_image_pattern" "::"
  return 0
}

# The values of option $1 that begin with $2.
_tavri_values() {
  case $1 in
    --fm | --recovery | --follow | --midi-in) _tavri_add_words "$2" "on off" ;;
    --lang) _tavri_add_words "$2" "ja en" ;;
    --mouse) _tavri_add_words "$2" "pc98 mask none" ;;
    --timer-clock) _tavri_add_words "$2" "2.4576 1.9968" ;;
    --mpu | --serial) _tavri_add_words "$2" "none log synth synth: alsa alsa:" ;;
    --scale | --partition) _tavri_add_words "$2" "1 2 3 4 5 6 7 8" ;;
    --scheme) _tavri_add_words "$2" "0 1 2" ;;
    --data-dir | --songs) _tavri_add_folders "$2" ;;
    --disk) _tavri_add_files "$2" "$_tavri_image_pattern" ;;
    --script | --midi-log | --fm-log | --wav | --synth) _tavri_add_files "$2" "*" ;;
  esac
  return 0
}

# One completion function for the three programs. The words come from the
# line itself (COMP_LINE up to COMP_POINT, split at blanks that no
# backslash escapes, the backslashes taken away), so that "--fm=o" and
# "disk.d88::SO" are each one word; the replies are then cut after the
# last '=' or ':' of the word where bash breaks words there, as bash puts
# them after that break.
_tavri_complete() {
  local program=$1 line=${COMP_LINE:0:COMP_POINT}
  local -a words
  # shellcheck disable=SC2162  # the backslashes are the line's quoting
  read -a words <<<"$line"
  [[ $line == *[[:blank:]] || ${#words[@]} -eq 0 ]] && words+=("")
  local count=${#words[@]}
  local cur=${words[count - 1]} prev=""
  [ "$count" -gt 1 ] && prev=${words[count - 2]}
  COMPREPLY=()

  local all
  case $program in
    tavri) all=$_tavri_options ;;
    tavri-export) all=$_tavri_export_all_options ;;
    *) all=$_tavri_import_options ;;
  esac
  # The words before this one: tavri-export's command, the files given,
  # whether "--" ended the options, whether this word is an option's value.
  local i word command="" files=0 ended="" value=""
  for ((i = 1; i < count - 1; i++)); do
    word=${words[i]}
    if [ -z "$ended" ] && [ "$word" = -- ]; then
      ended=1
    elif [ -z "$ended" ] && [[ $word == -?* ]]; then
      if _tavri_takes_next "$word" "$all"; then
        ((i == count - 2)) && value=$word
        ((i++))
      fi
    elif [ "$program" = tavri-export ] && [ -z "$command" ]; then
      command=$word
    else
      ((files++))
    fi
  done

  local options=$all
  if [ "$program" = tavri-export ]; then
    options=$([ -z "$command" ] && echo "--help --version -h -V" || _tavri_export_options "$command")
  fi
  if [ -n "$value" ]; then
    _tavri_values "$value" "$cur"
  elif [ -z "$ended" ] && [[ $cur == --*=* ]]; then
    local name=${cur%%=*}
    _tavri_values "$name" "${cur#*=}"
    COMPREPLY=("${COMPREPLY[@]/#/$name=}")
  elif [ -z "$ended" ] && [[ $cur == -* ]]; then
    _tavri_add_words "$cur" "$options"
  else
    case $program in
      tavri)
        [ -z "$cur" ] && COMPREPLY+=(n c m r f)
        _tavri_add_songs "$cur" ;;
      tavri-export)
        if [ -z "$command" ]; then
          _tavri_add_words "$cur" "$_tavri_export_commands"
        elif [ "$command" = list ]; then
          [ "$files" -eq 0 ] && _tavri_add_files "$cur" "$_tavri_image_pattern"
        elif [ "$files" -eq 0 ]; then
          _tavri_add_songs "$cur" tools
        elif [ "$files" -eq 1 ] && [ "$command" != info ]; then
          _tavri_add_files "$cur" "*"
        fi ;;
      tavri-import)
        if [ "$files" -eq 0 ]; then
          _tavri_add_files "$cur" '*.@([mM][iI][dD]|[mM][iI][dD][iI]|[mM][uU][sS][iI][cC][xX][mM][lL]|[xX][mM][lL]|[mM][xX][lL])'
        elif [ "$files" -eq 1 ]; then
          _tavri_add_songs "$cur" tools
        fi ;;
    esac
  fi

  # No blank after a word that goes on: an option's "=", a folder's "/",
  # an image's "::".
  local reply
  for reply in "${COMPREPLY[@]}"; do
    if [[ $reply == *[=/:] ]]; then
      compopt -o nospace 2>/dev/null
      break
    fi
  done
  local breaks=""
  [[ $COMP_WORDBREAKS == *=* ]] && breaks+="="
  [[ $COMP_WORDBREAKS == *:* ]] && breaks+=":"
  if [ -n "$breaks" ]; then
    local broken=${cur%"${cur##*[$breaks]}"}
    [ -n "$broken" ] && COMPREPLY=("${COMPREPLY[@]#"$broken"}")
  fi
  return 0
}

complete -F _tavri_complete tavri tavri-export tavri-import
