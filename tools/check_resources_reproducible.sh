#!/usr/bin/env bash
# Rebuilds every resource and fails when anything under resources/ differs from what is committed
# (or when a file appears that is not committed). Slow-ish (about half a minute); not part of test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/python3 tools/make_resources.py
if ! git diff --quiet -- resources || [ -n "$(git ls-files --others --exclude-standard -- resources)" ]; then
    echo "resources differ from the committed ones:" >&2
    git status --short -- resources >&2
    exit 1
fi
echo "resources: rebuilt byte-identical"
