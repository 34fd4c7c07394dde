# SPDX-License-Identifier: MIT
# lib.sh - what the CI stages share. Sourced; sets strict mode and moves to the repository.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export DEBIAN_FRONTEND=noninteractive

# need_packages PKG...: installs with apt-get those of the Debian packages that are missing,
# so that every stage also runs on a fresh machine.
need_packages() {
    local need=() pkg
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
    done
    [ ${#need[@]} -eq 0 ] && return 0
    echo "== installing: ${need[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
}
