#!/usr/bin/env bash
# Builds the git that the program ships with (2.40 or newer) into engines/git/.
# Debian 12's own git is 2.39, too old, so the source comes from Debian trixie's source package,
# fetched through private apt lists: the system's apt configuration is never touched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest="$here/engines/git"
work="$here/engines/.build-git"

version_ok() {
  local out major minor
  out=$("$1" --version 2>/dev/null) || return 1
  [[ $out =~ ^git\ version\ ([0-9]+)\.([0-9]+) ]] || return 1
  major=${BASH_REMATCH[1]}; minor=${BASH_REMATCH[2]}
  (( major > 2 || (major == 2 && minor >= 40) ))
}

# NO_GETTEXT keeps git's messages English, which the program matches as text.
# sysconfdir=/etc: the system-wide configuration is read where the system's own git reads it
# (/etc/gitconfig: LFS filters, credential helpers, safe.directory), not under engines/git.
# Only what is installed is built: git's own test programs, unit tests and fuzzers are left out,
# and so is debug information (CFLAGS without -g), which nothing here uses.
options=(
  prefix="$dest" sysconfdir=/etc NO_GETTEXT=YesPlease NO_TCLTK=YesPlease NO_PYTHON=YesPlease
  NO_INSTALL_HARDLINKS=YesPlease INSTALL_SYMLINKS=YesPlease CFLAGS="-O2 -Wall"
  TEST_PROGRAMS_NEED_X= UNIT_TEST_PROGRAMS= CLAR_TEST_PROG= FUZZ_OBJS=
)
# The options of the build in place: a git built with other ones (an older version of this
# script) is built again.
stamp="$dest/build-options"
wanted=$(printf '%s\n' "${options[@]}")

if [ -x "$dest/bin/git" ] && version_ok "$dest/bin/git" && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

echo "build-git: building git into $dest"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial" "$work/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
  > "$work/sources.list"
apt_private=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_private[@]}" update -qq
(cd "$work/src" && apt-get "${apt_private[@]}" source -qq --download-only git >/dev/null)
tarball=$(ls "$work"/src/git_*.orig.tar.* | head -n 1)
tar -xf "$tarball" -C "$work/src"
srcdir=$(find "$work/src" -maxdepth 1 -type d -name 'git-*' | head -n 1)

jobs=$(nproc)
make -C "$srcdir" -j"$jobs" -s "${options[@]}" install >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }
printf '%s\n' "$wanted" >"$stamp"
rm -rf "$work"
version_ok "$dest/bin/git" || { echo "build-git: the built git is not 2.40 or newer" >&2; exit 1; }
echo "build-git: $("$dest/bin/git" --version)"
