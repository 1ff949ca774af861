#!/bin/bash
# enter_root.sh ROOT CGROUP_DIR CPU_ONLINE_FILE HOST_DIR... -- COMMAND...
#
# Run by `unshare` inside fresh user, mount and PID namespaces: shows the named host directories
# read-only inside ROOT, gives ROOT its own /proc, the host's /dev and /sys with CGROUP_DIR in
# place of /sys/fs/cgroup and, unless CPU_ONLINE_FILE is "-", that file in place of the list of
# online CPUs, then runs COMMAND with ROOT as its root directory. Nothing of this is visible
# outside the namespaces, and every process left in them ends with COMMAND.
set -euo pipefail

root=$1
cgroup=$2
cpus=$3
shift 3
while [ "$1" != -- ]; do
    mount --rbind "/$1" "$root/$1"
    mount -o remount,bind,ro "$root/$1"
    shift
done
shift

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount --bind "$cgroup" "$root/sys/fs/cgroup"
if [ "$cpus" != - ]; then
    mount --bind "$cpus" "$root/sys/devices/system/cpu/online"
fi
exec chroot "$root" "$@"
