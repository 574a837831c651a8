# Debian package helpers shared by the scripts; sourced, never run:
#   source "$(dirname "$0")/apt_lib.sh"
#
# kv_apt_install_missing PACKAGE...
#   Installs the packages that are not installed yet (through sudo when not
#   root); does nothing, and reaches no archive, when all of them are.
#
# kv_private_apt FOLDER
#   Sets up an apt configuration of our own in FOLDER for source packages:
#   every binary entry of the system's apt sources repeated as a source entry,
#   with the package lists and the download cache in FOLDER too, so the
#   system's apt setup is left alone. Afterwards run apt-get and apt-cache with
#   "${kv_apt_opts[@]}".

kv_apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

kv_private_apt() {
  local work=${1:?kv_private_apt needs a folder} f
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src" \
    "$work/sources.list.d"
  : >"$work/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$work/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$work/sources.list.d/$(basename "$f")"
  done
  kv_apt_opts=(
    -o "Dir::Etc::sourcelist=$work/sources.list"
    -o "Dir::Etc::sourceparts=$work/sources.list.d"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=1"
  )
}
