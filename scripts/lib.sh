# Shared by scripts/run and scripts/test: sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

say() { printf '\033[1m==>\033[0m %s\n' "$*" >&2; }

# ensure_packages GROUP...: installs the Debian packages of those groups in
# scripts/packages.txt that are missing (each once, without the packages they
# merely recommend), through apt-get as root or sudo otherwise; where neither
# can run without asking, prints the one command that does it and stops.
ensure_packages() {
    local groups=" $* " missing=() group pkg
    while read -r group pkg; do
        [[ -z "$group" || "$group" == \#* ]] && continue
        [[ "$groups" == *" $group "* ]] || continue
        [[ " ${missing[*]} " == *" $pkg "* ]] && continue  # listed in two groups
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done < "$ROOT/scripts/packages.txt"
    [[ ${#missing[@]} -eq 0 ]] && return 0

    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    local install=(install -y -qq --no-install-recommends "${missing[@]}")
    if [[ $(id -u) -eq 0 ]]; then
        say "installing missing packages: ${missing[*]}"
        "${apt[@]}" update -qq && "${apt[@]}" "${install[@]}"
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        say "installing missing packages: ${missing[*]}"
        sudo "${apt[@]}" update -qq && sudo "${apt[@]}" "${install[@]}"
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
}

# ORVA_JOBS: the most parallel jobs a build (and scripts/test's CTest runs)
# may use; unset, as many as there are processors.
if [[ -n "${ORVA_JOBS:-}" && ! "$ORVA_JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "ORVA_JOBS must be a positive number of jobs, not '$ORVA_JOBS'" >&2
    exit 2
fi
JOBS=${ORVA_JOBS:-$(nproc)}

# build_window TARGET...: the window preset (build-window/), a release build
# without the tests and the benchmark, for the scripts that install only what
# the window needs: with the tests on, a missing GoogleTest is a configure
# error. A folder of its own, so the test build in build/ is never
# reconfigured without its tests.
build_window() {
    cmake --preset window >/dev/null
    cmake --build --preset window -j "$JOBS" --target "$@"
}

# build_preset NAME [TARGET...]: configures (once) and builds a CMake preset
# with at most $JOBS jobs.
build_preset() {
    local preset=$1; shift
    cmake --preset "$preset" >/dev/null
    if [[ $# -gt 0 ]]; then
        cmake --build --preset "$preset" -j "$JOBS" --target "$@"
    else
        cmake --build --preset "$preset" -j "$JOBS"
    fi
}
