# Bash completion for zeb: commands, options, and the work keys and setting
# paths the module itself names (zeb keys).

_zeb_keys() {
  "${COMP_WORDS[0]}" keys "$1" 2>/dev/null
}

_zeb() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
  local command="${COMP_WORDS[1]}"
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "run guide analyze param ports log keys works --help --version" -- "$cur")
    return
  fi
  # Words before this one that are not options: the command's arguments so far.
  local -i given=0
  local word
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    [[ $word == -* ]] || given+=1
  done
  local options=""
  case $command in
    run) options="--json --quiet --help" ;;
    guide | analyze | keys | works) options="--json --help" ;;
    param) options="--json --force --help" ;;
    ports) options="--json -v --help" ;;
    log) options="--follow --category --date --help" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  case $command in
    run)
      if ((given == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "$(_zeb_keys works)" -- "$cur")
      elif [[ $cur == @* ]]; then
        compopt -o nospace 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -P @ -S = -W "$(_zeb_keys settings)" -- "${cur#@}")
      fi
      ;;
    guide | analyze)
      ((given == 0)) && mapfile -t COMPREPLY < <(compgen -W "$(_zeb_keys processes) $(_zeb_keys works)" -- "$cur")
      ;;
    param)
      if ((given == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "list get set" -- "$cur")
      elif ((given == 1)) && [[ ${COMP_WORDS[*]} == *" get "* || ${COMP_WORDS[*]} == *" set "* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_zeb_keys settings)" -- "$cur")
      fi
      ;;
    log)
      [[ $prev == --category ]] && mapfile -t COMPREPLY < <(compgen -W "PR. TR. SY. DEB. COM. ERR." -- "$cur")
      ;;
    keys)
      ((given == 0)) && mapfile -t COMPREPLY < <(compgen -W "works processes settings" -- "$cur")
      ;;
    works)
      if ((given == 0)); then
        mapfile -t COMPREPLY < <(compgen -W "check" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
  esac
}

complete -F _zeb zeb
