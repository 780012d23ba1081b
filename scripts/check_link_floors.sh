#!/usr/bin/env bash
# Checks the floors of the Git client's libraries at the object level: a library calls nothing
# that only a library above it defines. The program's link would not tell, as the library above
# comes first on its line; a call through a header declared in the lower floor would pass the
# include check too. Names every such symbol, with the two libraries, and fails then.
#
#   scripts/check_link_floors.sh LIB...    # the static libraries, bottom to top
#
# The symbols are compared as the objects name them (a Git client's one holds `9ulvo_tree`) and
# told demangled; `NM` and `CXXFILT` name the tools (nm and c++filt by default).
set -euo pipefail
[ "$#" -ge 2 ] || { echo "usage: check_link_floors.sh LIB... (bottom to top)" >&2; exit 2; }
nm=${NM:-nm}
cxxfilt=${CXXFILT:-c++filt}
for lib in "$@"; do [ -f "$lib" ] || { echo "check_link_floors: no library $lib" >&2; exit 2; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Git client's symbols each library defines, and those it needs that neither it nor a
# library below it defines.
libs=("$@")
: >"$work/below"
for i in "${!libs[@]}"; do
  "$nm" -P --defined-only "${libs[$i]}" | awk 'NF >= 2 && $1 ~ /9ulvo_tree/ { print $1 }' |
    LC_ALL=C sort -u >"$work/defined.$i"
  LC_ALL=C sort -u -o "$work/below" "$work/below" "$work/defined.$i"
  "$nm" -P --undefined-only "${libs[$i]}" | awk 'NF >= 2 && $1 ~ /9ulvo_tree/ { print $1 }' | LC_ALL=C sort -u |
    LC_ALL=C comm -23 - "$work/below" >"$work/needed.$i"
done

failed=0
for i in "${!libs[@]}"; do
  for ((j = i + 1; j < ${#libs[@]}; j++)); do
    while IFS= read -r symbol; do
      echo "$(basename "${libs[$i]}") calls $symbol, which $(basename "${libs[$j]}") above it defines"
      failed=1
    done < <(LC_ALL=C comm -12 "$work/needed.$i" "$work/defined.$j" | "$cxxfilt")
  done
done

names=$(for lib in "${libs[@]}"; do basename "$lib"; done | tr '\n' ' ')
if [ "$failed" = 1 ]; then
  echo "check_link_floors: a library calls one above it (bottom to top: ${names% })"
  exit 1
fi
echo "check_link_floors: no library calls one above it (bottom to top: ${names% })"
