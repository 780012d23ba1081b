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
#
# Inside workspace/ the same rule holds between its levels, bottom to top: the entity and the
# records every area reads (with the files they are kept in); each area's state and its reads;
# the core that runs the jobs, refreshes and opens; each area's commands, which queue jobs on the
# core and open dialogs. A file's level is that of the first pattern its path (inside workspace/)
# matches.
set -euo pipefail
floors=(git workspace panes dialogs changes history places file_view window)
levels=(records states core commands)
level_patterns=(
  "records:tree.* tree_log.h area.h area_impl.h asks.h read_state.h run_records.h job_records.h background_read.h recent.* watch.* tools_file.* drafts_file.* */*_records.h committing/commit_draft.h history/commit_date.* network/long_runs.h"
  "core:network/remote_run.*"
  "commands:changes/staging.* changes/change_actions.* changes/recovering.* committing/commit_commands.* network/*"
  "states:*/*"
  "core:*"
)

src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/apps/ulvo-tree/src"}
[ -d "$src" ] || { echo "check_floors: no folder $src" >&2; exit 2; }

declare -A level
for i in "${!floors[@]}"; do level[${floors[$i]}]=$i; done
declare -A rank
for i in "${!levels[@]}"; do rank[${levels[$i]}]=$i; done

# The level of a path inside workspace/.
level_of() {
  local entry pattern patterns
  for entry in "${level_patterns[@]}"; do
    read -ra patterns <<<"${entry#*:}"
    for pattern in "${patterns[@]}"; do
      # shellcheck disable=SC2053  # the pattern is a glob
      if [[ $1 == $pattern ]]; then echo "${entry%%:*}"; return; fi
    done
  done
}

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
    elif [ "$folder" = workspace ] && [ "$target" = workspace ]; then
      from=$(level_of "${rel#workspace/}")
      to=$(level_of "${included#workspace/}")
      if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
        echo "$rel:$line: includes $included: the workspace's $from may not include its $to, which stand above them"
        failed=1
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"apps/ulvo-tree/src/' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failed" = 1 ]; then
  echo "check_floors: a folder includes one above it (floors, bottom to top: ${floors[*]}; inside workspace/: ${levels[*]})"
  exit 1
fi
echo "check_floors: every include keeps the floors (${floors[*]}; inside workspace/: ${levels[*]})"
