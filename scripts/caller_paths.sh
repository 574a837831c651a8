# Sourced by scripts/run.sh before it changes to the repository root: the
# program's arguments in kv_args, with the file and folder values of --shot,
# --data, --import and --wav made absolute against the caller's folder, so
# that "run.sh --shot picture.png" writes where the caller stands.
#   kv_resolve_caller_paths [program options...]
kv_resolve_caller_paths() {
  local caller=$PWD value_next=0 arg
  kv_args=()
  for arg in "$@"; do
    if [ "$value_next" = 1 ]; then
      # A value that is itself an option ("--data --mobile") stays as it is,
      # as the program reads both.
      case "$arg" in
        /* | --*) ;;
        "") arg=$caller ;; # the current folder, to the program
        *) arg=$caller/$arg ;;
      esac
    fi
    value_next=0
    case "$arg" in
      --shot | --data | --import | --wav) value_next=1 ;;
    esac
    kv_args+=("$arg")
  done
}
