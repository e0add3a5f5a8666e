#!/usr/bin/env bash
# Builds the Debian package of the work tree as it stands into dist/ and checks it with lintian:
# an error or a warning fails (those that cannot be fixed are overridden, with the reason, in
# debian/tesserine.lintian-overrides); the informational tags are shown. Then it installs the
# package on this machine, starts /usr/bin/tesserine on a private X display, bus and data folder,
# checks that a copy is captured, removes the package and checks that no file is left behind.
# --no-install stops after lintian; the install check is skipped where Tesserine is installed
# already, since it would remove that installation.
# JOBS=n limits build parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
install_check=1
for argument in "$@"; do
  case "$argument" in
    --no-install) install_check=0 ;;
    *) echo "package: unknown option $argument" >&2; exit 2 ;;
  esac
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

bash scripts/setup.sh --packaging

version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
# dpkg-buildpackage writes its results beside the source folder, so the sources are copied into a
# folder of their own under dist/: tracked and new files, nothing that git ignores.
stage="dist/stage"
source="$stage/tesserine-$version"
rm -rf "$stage"
mkdir -p "$source"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then cp --parents -P -- "$file" "$source/"; fi
done

(cd "$source" && dpkg-buildpackage -us -uc -b -j"$jobs")

changes="tesserine_${version}_${arch}.changes"
rm -f dist/*.deb dist/*.changes dist/*.buildinfo
mv "$stage"/*.deb "$stage"/*.changes "$stage"/*.buildinfo dist/
rm -rf "$stage"

lintian --fail-on error,warning --display-info "dist/$changes"
deb="dist/tesserine_${version}_${arch}.deb"
echo "package: $deb"

[ "$install_check" -eq 1 ] || exit 0
if dpkg-query -W -f='${Status}' tesserine 2>/dev/null | grep -q "install ok installed"; then
  echo "package: tesserine is installed on this machine; the install check is skipped"
  exit 0
fi

check="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$check"
}
trap cleanup EXIT
system_files() { find /usr /etc /var/lib/dpkg/info -xdev 2>/dev/null | sort; }

system_files > "$check/before"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -q "./$deb" | grep -E "^(Setting up|Unpacking|Processing)" || true
dpkg-query -W -f='package: installed ${Package} ${Version}\n' tesserine

# A private display with a window manager, a private session bus and a private data folder.
exec 3> "$check/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$check/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$check/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=":$(head -n 1 "$check/display")"
openbox --sm-disable > /dev/null 2>&1 &
pids+=($!)
bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<< "$bus")"
pids+=("$(sed -n 2p <<< "$bus")")
export XDG_DATA_HOME="$check/data" XDG_CONFIG_HOME="$check/config" XDG_RUNTIME_DIR="$check/run"
mkdir -m 0700 -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"

/usr/bin/tesserine > "$check/tesserine.log" 2>&1 &
app=$!
pids+=("$app")
timeout 20 xdotool search --sync --onlyvisible --pid "$app" > /dev/null
text="Copied while checking the package $(date +%s)"
printf '%s' "$text" | xclip -selection clipboard -i 2> /dev/null
board="$XDG_DATA_HOME/Tesserine/board.json"
for _ in $(seq 100); do grep -qF "$text" "$board" 2>/dev/null && break; sleep 0.1; done
if ! grep -qF "$text" "$board" 2>/dev/null; then
  echo "package: the installed Tesserine did not capture the copy" >&2
  cat "$check/tesserine.log" >&2
  exit 1
fi
echo "package: /usr/bin/tesserine captured a copy into $board"
/usr/bin/tesserine --version
kill "$app"
wait "$app" 2>/dev/null || true

$SUDO apt-get remove -y -q tesserine | grep -E "^(Removing|Processing)" || true
if dpkg-query -W tesserine > /dev/null 2>&1; then
  echo "package: dpkg still knows tesserine after removal" >&2
  exit 1
fi
system_files > "$check/after"
if ! diff "$check/before" "$check/after"; then
  echo "package: removal left the files above behind" >&2
  exit 1
fi
echo "package: removed; no file left behind"
