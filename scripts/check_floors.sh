#!/usr/bin/env bash
# Checks the floors of the Git client's sources: a folder of apps/ulvo-tree/src includes headers
# of its own folder and of the folders below it, never of one above. Names every include that
# runs up, or that names a folder the map below does not know, and fails then.
#
#   scripts/check_floors.sh [SRC]    # SRC defaults to apps/ulvo-tree/src of this tree
#
# The floors, bottom to top: this list is the one statement of which folder may include which.
# Tests (every tests/ folder, and src/tests/ with the fixtures they share) stand above them all:
# they drive the whole window from one test executable. src/main.cpp starts the program on top.
set -euo pipefail
floors=(git workspace panes dialogs changes history places file_view window)

src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/apps/ulvo-tree/src"}
[ -d "$src" ] || { echo "check_floors: no folder $src" >&2; exit 2; }

declare -A level
for i in "${!floors[@]}"; do level[${floors[$i]}]=$i; done

failed=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  case "/$rel" in */tests/*) continue ;; esac
  [ "$rel" = main.cpp ] && continue
  if [ -z "${level[$folder]+set}" ]; then
    echo "$rel: folder $folder/ is not in the floors of scripts/check_floors.sh"
    failed=1
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    included=${hit#*:}
    included=${included#*\"apps/ulvo-tree/src/}
    included=${included%%\"*}
    target=${included%%/*}
    if [ -z "${level[$target]+set}" ]; then
      echo "$rel:$line: includes $included, of a folder not in the floors"
      failed=1
    elif [ "${level[$target]}" -gt "${level[$folder]}" ]; then
      echo "$rel:$line: includes $included: $folder/ may not include $target/, which stands above it"
      failed=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"apps/ulvo-tree/src/' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failed" = 1 ]; then
  echo "check_floors: a folder includes one above it (floors, bottom to top: ${floors[*]})"
  exit 1
fi
echo "check_floors: every include keeps the floors (${floors[*]})"
