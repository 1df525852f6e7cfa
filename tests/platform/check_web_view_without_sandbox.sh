#!/usr/bin/env bash
# The web view where the pages' sandbox cannot start, as in a chroot of a fresh root: the web view
# suite runs in a chroot whose root is no mount point (bubblewrap then fails with "Failed to make /
# slave"). There the product's view shows no page and fails each load at once, and the suite's other
# cases run their pages without the sandbox. Needs root for the mount namespace; skipped (77) without.
# Usage: check_web_view_without_sandbox.sh <platform_tests> <work folder>
set -euo pipefail
tests=$1
work=$2
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: making a chroot needs root and mount namespaces"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/root"
# Every top-level folder of this machine, bound into a root folder that is not a mount point itself.
unshare -m --propagation private bash -euo pipefail -c '
root=$1
shift
for entry in /*; do
    name=${entry#/}
    if [ -L "$entry" ]; then
        ln -s "$(readlink "$entry")" "$root/$name"
    elif [ -d "$entry" ]; then
        mkdir -p "$root/$name"
        mount --rbind "$entry" "$root/$name"
    fi
done
exec chroot "$root" env GALE_TEST_NO_SANDBOX=1 bash -c "cd \"\$0\" && exec \"\$@\"" "$PWD" "$@"
' bash "$work/root" "$tests" --gtest_filter='LinuxWebViewTest.*'
