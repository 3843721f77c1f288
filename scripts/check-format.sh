#!/usr/bin/env bash
# Fails, listing the files, when a C++ source is not formatted as .clang-format says.
# Usage: bash scripts/check-format.sh        (clang-format comes with scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

bad=()
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then bad+=("$file"); fi
done < <(git ls-files -z '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
    echo "These files are not formatted (run: clang-format -i FILE):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "Formatting: every C++ file matches .clang-format."
