# shellcheck shell=bash
# Shared by the scripts in this folder; source it, do not run it.

MES_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MES_BUILD_DIR="${MES_BUILD_DIR:-$MES_ROOT/build}"
MES_S3RVER_DIR="$MES_ROOT/tools/s3rver"

say() { printf '%s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Debian's own interpreter (setup installs it) starts in a fraction of the
# time a version-manager shim earlier on PATH takes.
mes_python() {
    if [[ -x /usr/bin/python3 ]]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}

# A TCP port on the loopback that nothing listens on right now. The kernel
# picks it, so two callers rarely collide; services still check before use.
free_port() {
    mes_python -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pid_alive() {
    [[ -n "$1" ]] && kill -0 "$1" 2>/dev/null
}

# Configure and build into build/ (Release). Extra arguments are ninja targets.
build_project() {
    cmake -S "$MES_ROOT" -B "$MES_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ninja -C "$MES_BUILD_DIR" "$@"
}

# Value of a top-level "key: value" line of the generated security file.
# The generator writes plain double-quoted values without escapes.
security_value() {
    local file="$1" key="$2"
    sed -n "s/^$key:[[:space:]]*\"\{0,1\}\([^\"]*\)\"\{0,1\}[[:space:]]*\$/\1/p" "$file" | head -n 1
}
