#!/usr/bin/env bash
# Runs a command under Debian's own kernel in a small virtual machine that
# has CAN sockets, for the tests of the SocketCAN path; the machine that
# builds may have none.
#
#   kernel-vm.sh fetch CACHE         download and unpack the kernel into CACHE
#   kernel-vm.sh run CACHE CMD ARG.. run CMD in the machine (fetches first when
#                                    CACHE has no kernel) and exit with its status
#
# The kernel package is downloaded with apt and unpacked, never installed.
# The machine boots a busybox init from an initramfs, loads the CAN modules,
# makes vcan0 and vcan1 (MTU 72, CAN FD) up, mounts this machine's file system
# read-only (9p; what the command writes stays in the machine's memory) with
# a folder for the command's output written through, and runs CMD chrooted
# into it in the current folder and environment, as root. can-utils and the
# build's programs are there as they are here.
#
# QUARVEL_VM_ACCEL: auto (KVM where /dev/kvm can be used, else software
# emulation), kvm or tcg. QUARVEL_VM_TIMEOUT: seconds the whole run may take
# (default 300); then the machine is stopped and the run fails. For a look
# inside: QUARVEL_VM_KERNEL_ARGS in place of "quiet loglevel=3", and
# QUARVEL_VM_KEEP=1 keeps the last run's folder (console, output) as
# CACHE/last-run.
set -euo pipefail

# The modules the machine loads, with what they need (found by modprobe from
# the kernel's own dependency list).
modules=(virtio_pci 9pnet_virtio 9p overlay can can_raw can_bcm can_dev vcan slcan)
# Folders of the kernel package those modules come from.
module_dirs=(kernel/net/can kernel/drivers/net/can/dev kernel/drivers/net/can/vcan.ko
             kernel/drivers/net/can/slcan kernel/net/9p kernel/fs/9p kernel/fs/netfs kernel/fs/fscache
             kernel/fs/overlayfs kernel/drivers/virtio)

die() {
    echo "kernel-vm: $*" >&2
    exit 2
}

# Folders made for one step, gone when the script ends.
scratch=()
qemu_pid=""
kernel=""
cleanup() {
    [ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null || true
    [ ${#scratch[@]} -eq 0 ] || rm -rf "${scratch[@]}"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
temporary() { # variable, prefix
    local d
    d=$(mktemp -d "$2.XXXXXX")
    scratch+=("$d")
    printf -v "$1" %s "$d"
}

need() { # program, package
    command -v "$1" >/dev/null 2>&1 || die "$1 is missing (Debian package $2; tools/quarvel.sh installs it)"
}

# The kernel in a cache: its version, or nothing.
kernel_version() { # cache
    local v
    for v in "$1"/kernel/lib/modules/*/; do
        v=$(basename "$v")
        [ -f "$1/kernel/boot/vmlinuz-$v" ] && [ -f "$1/kernel/lib/modules/$v/modules.dep" ] && echo "$v" && return
    done
    return 0
}

# The kernel's ELF image out of its compressed boot image: started directly
# (PVH) it boots about three seconds sooner under software emulation, which
# spends them decompressing. Where that fails the boot image serves.
unpack_vmlinux() { # vmlinuz, vmlinux
    local setup offset
    setup=$(od -An -tu1 -j $((0x1f1)) -N1 "$1" | tr -d ' ')
    offset=$(od -An -tu4 -j $((0x248)) -N4 "$1" | tr -d ' ')
    # xz stops reading at the stream's end; tail's broken pipe is no fault.
    if ! { tail -c +$(((setup + 1) * 512 + offset + 1)) "$1" || true; } | xz -dc --single-stream >"$2" 2>/dev/null ||
        [ "$(head -c 4 "$2" | od -An -tx1 | tr -d ' ')" != 7f454c46 ]; then
        echo "kernel-vm: no ELF image in $1; booting it as it is (slower)" >&2
        rm -f "$2"
    fi
}

# Whether the cached kernel has every module (a cache of an older list may not).
has_modules() { # cache, version
    local m
    for m in "${modules[@]}"; do
        modprobe -d "$1/kernel" -S "$2" --show-depends "$m" >/dev/null 2>&1 || return 1
    done
}

fetch() { # cache
    local cache=$1 cached
    cached=$(kernel_version "$cache")
    [ -n "$cached" ] && has_modules "$cache" "$cached" && return 0
    need apt-get apt
    need dpkg-deb dpkg
    need depmod kmod
    need xz xz-utils
    mkdir -p "$cache"
    local work
    temporary work "$cache/fetch"
    local package
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    if [ -z "$package" ] || ! (cd "$work" && apt-get download -q "$package" >/dev/null 2>&1); then
        # A fresh machine may not know the package yet.
        if [ "$(id -u)" -eq 0 ]; then
            apt-get update -qq >/dev/null 2>&1 || true
        fi
        package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
        [ -n "$package" ] || die "apt knows no linux-image-amd64 (apt-get update needed?); cannot fetch a kernel"
        (cd "$work" && apt-get download -q "$package" >/dev/null 2>"$work/apt.err") ||
            die "downloading $package failed: $(tail -1 "$work/apt.err") — the kernel tests need the network once"
    fi
    local deb version
    deb=$(ls "$work"/*.deb)
    version=${package#linux-image-}
    local members=("./boot/vmlinuz-$version")
    local d
    for d in "${module_dirs[@]}" modules.order modules.builtin modules.builtin.modinfo; do
        members+=("./lib/modules/$version/$d")
    done
    mkdir "$work/kernel"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/kernel" "${members[@]}" ||
        die "$deb lacks some of ${members[*]}"
    depmod -b "$work/kernel" "$version"
    unpack_vmlinux "$work/kernel/boot/vmlinuz-$version" "$work/kernel/boot/vmlinux-$version"
    rm -rf "$cache/kernel"
    mv "$work/kernel" "$cache/kernel"
    echo "kernel-vm: $package unpacked into $cache/kernel"
}

# The machine's init: busybox, the modules in load order, and the script.
build_initramfs() { # cache, version
    local cache=$1 version=$2
    local image=$cache/initramfs-$version.cpio
    [ -f "$image" ] && [ "$image" -nt "$0" ] && return 0
    need busybox busybox-static
    need cpio cpio
    need modprobe kmod
    local bb
    bb=$(command -v busybox)
    case $(LC_ALL=C ldd "$bb" 2>&1 || true) in *"not a dynamic"*) ;; *) die "$bb is not linked statically (package busybox-static)" ;; esac
    local work
    temporary work "$cache/initramfs"
    mkdir -p "$work/root/bin" "$work/root/modules" "$work/root/proc" "$work/root/sys" "$work/root/dev" \
        "$work/root/host"
    cp "$bb" "$work/root/bin/busybox"
    local m line list=()
    for m in "${modules[@]}"; do
        modprobe -d "$cache/kernel" -S "$version" --show-depends "$m" >/dev/null 2>&1 ||
            die "the kernel in $cache has no module $m"
        while read -r line; do
            line=${line#insmod }
            line=${line%% *}
            case " ${list[*]} " in *" $line "*) ;; *) list+=("$line") ;; esac
        done < <(modprobe -d "$cache/kernel" -S "$version" --show-depends "$m")
    done
    : >"$work/root/modules/order"
    for line in "${list[@]}"; do
        cp "$line" "$work/root/modules/"
        basename "$line" >>"$work/root/modules/order"
    done
    cat >"$work/root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
say() { echo "kernel-vm(init): $*" >/dev/ttyS0; }
halt() { sync; reboot -f; }
case " $(cat /proc/cmdline) " in *" quarvel.probe "*) say "probe ok"; halt ;; esac
for m in $(cat /modules/order); do
    insmod /modules/$m || { say "insmod $m failed"; halt; }
done
results=
for a in $(cat /proc/cmdline); do
    case $a in quarvel.results=*) results=${a#quarvel.results=} ;; esac
done
# The host's files read-only, with what the command writes kept in memory
# above them (and gone with the machine); the results folder writes through.
opts=trans=virtio,version=9p2000.L,msize=262144
mkdir -p /lower /upper
mount -t 9p -o $opts,ro,cache=loose hostroot /lower || { say "mounting the host failed"; halt; }
mount -t tmpfs tmpfs /upper
mkdir -p /upper/data /upper/work
mount -t overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work overlay /host ||
    { say "overlay failed"; halt; }
mount -t 9p -o $opts results /host$results || { say "mounting the results failed"; halt; }
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs tmpfs /host/dev/shm
ip link set lo up
for i in 0 1; do
    ip link add dev vcan$i type vcan && ip link set vcan$i mtu 72 up || { say "vcan$i failed"; halt; }
done
echo up >/host$results/booted
chroot /host /bin/bash "$results/command" >/host$results/stdout 2>/host$results/stderr </dev/null
echo $? >/host$results/status
halt
EOF
    chmod +x "$work/root/init"
    (cd "$work/root" && find . | cpio -o -H newc --quiet) >"$work/image"
    mv "$work/image" "$image"
}

# /dev/kvm can be there without being usable: no rights, or a nested guest
# that never gets past the kernel's first steps. A working one boots the
# machine to its init in about a second.
kvm_works() { # cache, version
    [ -r /dev/kvm ] && [ -w /dev/kvm ] || return 1
    local verdict
    verdict=$1/kvm-$(uname -r)
    if [ ! -f "$verdict" ]; then
        if kvm_boots "$1" "$2"; then echo yes; else echo no; fi >"$verdict"
    fi
    [ "$(cat "$verdict")" = yes ]
}

kvm_boots() { # cache, version
    local out
    temporary out "$1/probe"
    timeout --kill-after=2 5 qemu-system-x86_64 -accel kvm -cpu max -m 256 -nodefaults -no-reboot \
        -display none -no-user-config -serial "file:$out/console" \
        -kernel "$kernel" -initrd "$1/initramfs-$2.cpio" \
        -append "console=ttyS0 quiet panic=-1 quarvel.probe" </dev/null >/dev/null 2>&1 || return 1
    grep -q "probe ok" "$out/console"
}

run() { # cache, command...
    local cache=$1
    shift
    [ $# -gt 0 ] || die "run needs a command"
    need qemu-system-x86_64 qemu-system-x86
    need timeout coreutils
    fetch "$cache"
    local version
    version=$(kernel_version "$cache")
    [ -n "$version" ] || die "no kernel in $cache"
    build_initramfs "$cache" "$version"
    kernel=$cache/kernel/boot/vmlinux-$version
    [ -f "$kernel" ] || kernel=$cache/kernel/boot/vmlinuz-$version
    local results
    temporary results "$cache/run"
    results=$(cd "$results" && pwd -P)
    {
        export -p | grep -Ev '^declare -x (HOME|TMPDIR|XDG_RUNTIME_DIR|OLDPWD|PWD|SHLVL|_)='
        echo "export HOME=/tmp TMPDIR=/tmp"
        printf 'cd %q || exit 2\nexec' "$(pwd -P)"
        printf ' %q' "$@"
        echo
    } >"$results/command"

    local accel=${QUARVEL_VM_ACCEL:-auto}
    case $accel in
    auto) accel=tcg; kvm_works "$cache" "$version" && accel=kvm ;;
    kvm | tcg) ;;
    *) die "QUARVEL_VM_ACCEL=$accel: auto, kvm or tcg" ;;
    esac
    # Emulated, the plain processor is a little quicker.
    local cpu=qemu64
    [ "$accel" = kvm ] && cpu=max
    local started=$SECONDS
    timeout --kill-after=5 "${QUARVEL_VM_TIMEOUT:-300}" qemu-system-x86_64 \
        -accel "$accel" -cpu "$cpu" -m 1024 -smp 2 -nodefaults -no-reboot -display none -no-user-config \
        -serial "file:$results/console" \
        -kernel "$kernel" -initrd "$cache/initramfs-$version.cpio" \
        -append "console=ttyS0 ${QUARVEL_VM_KERNEL_ARGS:-quiet loglevel=3} panic=-1 quarvel.results=$results" \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$results,mount_tag=results,security_model=none" \
        </dev/null >"$results/qemu" 2>&1 &
    qemu_pid=$!
    local qemu_status=0
    wait $qemu_pid || qemu_status=$?
    qemu_pid=""
    if [ -n "${QUARVEL_VM_KEEP:-}" ]; then
        rm -rf "$cache/last-run"
        cp -r "$results" "$cache/last-run"
    fi
    [ -f "$results/stdout" ] && cat "$results/stdout"
    [ -f "$results/stderr" ] && cat "$results/stderr" >&2
    if [ ! -f "$results/status" ]; then
        {
            if [ $qemu_status -eq 124 ] || [ $qemu_status -eq 137 ]; then
                echo "kernel-vm: stopped after ${QUARVEL_VM_TIMEOUT:-300} s ($accel)"
            elif [ ! -f "$results/booted" ]; then
                echo "kernel-vm: the machine did not come up ($accel, qemu status $qemu_status)"
            else
                echo "kernel-vm: the command did not finish (qemu status $qemu_status)"
            fi
            tail -5 "$results/qemu"
            tail -20 "$results/console"
        } >&2
        exit 2
    fi
    echo "kernel-vm: $accel, $((SECONDS - started)) s" >&2
    exit "$(cat "$results/status")"
}

case "${1:-}" in
fetch)
    [ $# -eq 2 ] || die "usage: $0 fetch CACHE"
    fetch "$2"
    ;;
run)
    [ $# -ge 3 ] || die "usage: $0 run CACHE COMMAND [ARG...]"
    cache=$2
    shift 2
    run "$cache" "$@"
    ;;
*)
    echo "usage: $0 fetch CACHE | run CACHE COMMAND [ARG...]" >&2
    exit 2
    ;;
esac
