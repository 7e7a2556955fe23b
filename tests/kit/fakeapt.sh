# shellcheck shell=sh
# Sourced by the script tests: stand-ins for apt-get, sudo and id in a
# folder of their own, to put first on the PATH, so that the scripts'
# installing is tried as root or as another user without touching the
# machine's packages or needing any privilege.
#
#   fakeApt FOLDER   makes FOLDER/bin, the stand-ins, and FOLDER/installed,
#                    where the fake apt-get "installs" a package as a
#                    command of its name (put it on the PATH too); every
#                    call of apt-get is appended to FOLDER/apt.log, one line
#
# They read the environment when they run:
#   FAKE_UID    what `id -u` says (default 0)
#   FAKE_SUDO   ok: sudo runs its command (the default); refused: it says
#               so on stderr and exits 1, as a refused sudo does
#   FAKE_APT    ok (the default); fail: update and install exit 100

fakeApt() { # folder
    fakeFolder=$1
    fakeId=$(command -v id)
    mkdir -p "$fakeFolder/bin" "$fakeFolder/installed" || return 1
    : >"$fakeFolder/apt.log"
    cat >"$fakeFolder/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$fakeFolder/apt.log"
[ "\$1" = --version ] && echo "apt 2.6.1 (amd64)" && exit 0
if [ "\${FAKE_APT:-ok}" = fail ]; then
    echo "E: the stand-in apt-get was told to fail" >&2
    exit 100
fi
[ "\$1" = install ] || exit 0
for package; do
    case \$package in
    -* | install) ;;
    *) printf '#!/bin/sh\nexit 0\n' >"$fakeFolder/installed/\$package" && chmod +x "$fakeFolder/installed/\$package" ;;
    esac
done
EOF
    cat >"$fakeFolder/bin/sudo" <<'EOF'
#!/bin/sh
if [ "${FAKE_SUDO:-ok}" = refused ]; then
    echo "sudo: a password is required" >&2
    exit 1
fi
exec "$@"
EOF
    cat >"$fakeFolder/bin/id" <<EOF
#!/bin/sh
[ "\$1" = -u ] && echo "\${FAKE_UID:-0}" && exit 0
exec "$fakeId" "\$@"
EOF
    chmod +x "$fakeFolder/bin/apt-get" "$fakeFolder/bin/sudo" "$fakeFolder/bin/id"
}
