# bash completion for pelmora-census
_pelmora_census() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --data-dir)
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --sort)
      COMPREPLY=($(compgen -W "size files folders folder account" -- "$cur"))
      return ;;
  esac
  case $cur in
    --sort=*)
      COMPREPLY=($(compgen -W "size files folders folder account" -- "${cur#--sort=}"))
      return ;;
  esac
  COMPREPLY=($(compgen -W "--json --csv --total -c --human-readable --sort= --data-dir
                            --quiet -q --verbose -v --help -h --version" -- "$cur"))
}
complete -F _pelmora_census pelmora-census
