#!/usr/bin/env bash
# Installs what is missing on Debian 12, builds, and runs the application
# ("run") or every test ("test").
set -euo pipefail

action=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD_DIR:-$root/build}

# Where a compiler cache is installed, every clone of the project shares it:
# paths in its keys are taken relative to the clone.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

packages=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n zlib1g-dev libpcap-dev
          libgl-dev xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
          libqcustomplot-dev libqcustomplot2.1-qt6 qt6-charts-dev locales gnuplot-nox tzdata appstream)
# The real-kernel tests: the virtual machine and the other nodes of its bus.
packages+=(qemu-system-x86 busybox-static can-utils iproute2 cpio kmod xz-utils)
# Independent readers of the logs the log tests write (ASC, BLF and TRC:
# python-can; captures: tshark).
packages+=(python3-can tshark)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

configure() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON "$@" >/dev/null
}

configure_and_build() { # dir, extra cmake args...
    configure "$@"
    cmake --build "$1"
}

# Builds in a configured tree only the programs of the tests with (or,
# with "exclude", without) a label; what those programs run (the adapter
# library, the application, helpers) comes with them as their dependencies.
build_tests() { # dir, label, [exclude]
    local dir=$1 label=$2 exclude=OFF
    [ "${3:-}" = exclude ] && exclude=ON
    local targets
    targets=$(cmake -DBUILD_DIR="$dir" -DLABEL="$label" -DEXCLUDE=$exclude -P "$root/tools/TestPrograms.cmake" 2>&1)
    [ -n "$targets" ] || { echo "no tests selected in $dir" >&2; exit 1; }
    # shellcheck disable=SC2086
    cmake --build "$dir" --target $targets
}

# The signal tests run once more under a German locale.
ensure_german_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Generating locale de_DE.UTF-8"
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen
}

# Tests side by side, one per processor (at most 8: many of them wait on
# timers and sockets, and a loaded machine makes those waits longer).
test_jobs=$(nproc)
[ "$test_jobs" -le 8 ] || test_jobs=8

install_missing
ensure_german_locale
case "$action" in
run)
    configure_and_build "$build"
    exec "$build/bin/can-quarvel"
    ;;
test)
    # CI builds once and keeps nothing: line tables (-g1) serve its reports
    # and compile a fifth faster than full debug information.
    normal_flags=()
    [ "${CI:-}" = true ] && normal_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
                                          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
    configure_and_build "$build" "${normal_flags[@]}"
    # Debian's kernel for the SocketCAN tests in a virtual machine, downloaded
    # once into the build tree; without it those tests fail and say why.
    bash "$root/tools/kernel-vm.sh" fetch "$build/kernel-vm" || true
    ctest --test-dir "$build" --output-on-failure -j"$test_jobs"
    # Threaded paths again under the sanitizers; each sanitizer tree builds
    # only what its tests run.
    configure "$build-tsan" -DQUARVEL_SANITIZE=thread
    build_tests "$build-tsan" threaded
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tools/tsan.supp" \
        ctest --test-dir "$build-tsan" --output-on-failure -j"$test_jobs" -L threaded
    configure "$build-asan" "-DQUARVEL_SANITIZE=address;undefined" -DQUARVEL_KERNEL_VM_CACHE="$build/kernel-vm"
    build_tests "$build-asan" e2e exclude
    # Leaks fail the run too: every test ends with nothing left allocated.
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        ctest --test-dir "$build-asan" --output-on-failure -j"$test_jobs" -LE e2e
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
