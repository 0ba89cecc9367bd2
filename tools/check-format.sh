#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says: lists each file
# clang-format would change and exits 1 if there is one, 0 if there is none. Changes nothing.
# Usage: tools/check-format.sh [FILE...]   (default: every tracked *.cpp and *.h)
# Environment: CLANG_FORMAT (default clang-format-14, else clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
  if command -v clang-format-14 >/dev/null; then tool=clang-format-14; else tool=clang-format; fi
fi
if ! command -v "$tool" >/dev/null; then
  echo "check-format: $tool is missing" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "$tool" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted (${#unformatted[@]} of ${#files[@]} files; fix with: $tool -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "all ${#files[@]} files formatted"
