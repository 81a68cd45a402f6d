# bash completion for yelmora: subcommands, options, format names, and the
# measure names the plug-ins give at the moment of completing.

_yelmora_names() {
  # The --plugin-path folders already on the line count, so that their
  # measures are offered too.
  local -a extra=()
  local i
  for ((i = 2; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == --plugin-path && $((i + 1)) -lt $COMP_CWORD ]]; then
      extra+=(--plugin-path "${COMP_WORDS[i + 1]}")
    fi
  done
  "${COMP_WORDS[0]}" plugins --names="$1" "${extra[@]}" 2>/dev/null
}

_yelmora() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]}
  local graph_options="--input-format --label-attribute --columns --header --no-header -q --quiet
    --plugin-path --allow-unsafe-plugin-folder --verbose --max-input-size --threads -h --help"

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "plugins run draw help --help --version" -- "$cur")
    return
  fi
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "plugins run draw help" -- "$cur")
    return
  fi

  case $prev in
  --input-format)
    mapfile -t COMPREPLY < <(compgen -W "$(_yelmora_names input-formats)" -- "$cur")
    return
    ;;
  --output-format)
    mapfile -t COMPREPLY < <(compgen -W "$(_yelmora_names output-formats)" -- "$cur")
    return
    ;;
  --plugin-path)
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    return
    ;;
  -o | --output | --summary-file)
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
    ;;
  --label-attribute | --columns | --max-input-size | --threads | --max-nodes)
    return
    ;;
  esac

  local options
  case $command in
  plugins) options="--plugin-path --allow-unsafe-plugin-folder --verbose -h --help" ;;
  run) options="$graph_options -o --output --output-format --text-form --part --summary
    --summary=json --summary-file" ;;
  draw) options="$graph_options -o --output --max-nodes" ;;
  *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  [[ $command == plugins ]] && return

  # Which positional is being typed: ALGORITHM, then GRAPH.
  local i positional=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
    --input-format | --output-format | --plugin-path | -o | --output | --summary-file | \
      --label-attribute | --columns | --max-input-size | --threads | --max-nodes)
      ((i++))
      ;;
    -*) ;;
    *) ((positional++)) ;;
    esac
  done
  if ((positional == 0)); then
    # Measure names hold blanks. They are offered as they are: -o filenames
    # makes readline quote each one as the word is quoted so far (Connected\ T,
    # "Connected T or 'Connected T), so escaping them here would escape twice.
    # The word is matched without its quoting.
    local typed=$cur
    if [[ $typed == [\"\']* ]]; then
      typed=${typed:1}
    else
      typed=${typed//\\/}
    fi
    local name
    COMPREPLY=()
    while IFS= read -r name; do
      [[ $name == "$typed"* ]] && COMPREPLY+=("$name")
    done < <(_yelmora_names measures)
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -o filenames -o bashdefault -F _yelmora yelmora
