# Sourced by the scripts that try Tunedeck on a minimal Debian 12 system, as a new user's machine would be.
# `freshDebian NAME PARENT_DIR` builds a `debootstrap --variant=minbase bookworm` chroot in a new directory
# under PARENT_DIR, with /proc, /sys and /dev mounted, and removes it again when the calling script ends;
# `$target` is its root. `inside DIR COMMAND` runs COMMAND there in DIR, with a clean environment.
# `freshDebianStarted PID` names a process that the cleanup ends before it unmounts. Needs root and
# Debian's mirror.

freshDebian() { # NAME PARENT_DIR
  [ "$(id -u)" -eq 0 ] || { echo "$1: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
  "$(dirname "${BASH_SOURCE[0]}")/install-deps" debootstrap
  work=$(mktemp -d "$2/$1.XXXXXX")
  target=$work/root
  mounted=()
  started=()
  trap freshDebianCleanup EXIT
  echo "== debootstrap into $target"
  debootstrap --variant=minbase bookworm "$target" >"$work/debootstrap.log"
  cp /etc/resolv.conf "$target/etc/resolv.conf"
  freshDebianMount proc proc proc
  freshDebianMount sysfs sys sys
  freshDebianMount devtmpfs udev dev
  freshDebianMount devpts devpts dev/pts newinstance,ptmxmode=0666
  freshDebianMount tmpfs shm dev/shm
}

freshDebianMount() { # TYPE SOURCE DIR [OPTIONS]
  mount -t "$1" "$2" "$target/$3" ${4:+-o "$4"}
  mounted+=("$target/$3")
}

freshDebianStarted() { # PID
  started+=("$1")
}

freshDebianCleanup() {
  for pid in "${started[@]}"; do
    { kill "$pid" && wait "$pid"; } 2>/dev/null || true
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || true; done
  rm -rf --one-file-system "$work"
}

inside() { # DIR COMMAND
  chroot "$target" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd $1 && $2"
}
