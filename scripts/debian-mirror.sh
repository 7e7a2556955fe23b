# Sourced by the tests that make a Debian system with debootstrap
# (scripts/board-test.sh, scripts/fleet-test.sh): the mirror that apt on
# this machine uses.
#
#   debianMirror SUITE    sets mirror (its URI) and mirrorKeyring (the
#                         --keyring=FILE option for debootstrap, or empty)
#                         from the first entry of apt's sources for SUITE
#                         with the main component, in one-line
#                         (sources.list, *.list) or deb822 (*.sources)
#                         format; else sets mirrorProblem and returns 1

# The URI and keyring (Signed-By) of that entry, one line.
aptMirror() { # suite
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -e 's/#.*//' "$file" | awk -v suite="$1" '
            $1 == "deb" {
                keyring = ""
                i = 2
                if ($2 ~ /^\[/) {
                    while (i <= NF) {
                        if ($i ~ /^\[?signed-by=/) {
                            keyring = $i
                            sub(/^\[?signed-by=/, "", keyring)
                            sub(/\]$/, "", keyring)
                        }
                        if ($i ~ /\]$/)
                            break
                        i++
                    }
                    i++
                }
                if ($(i + 1) != suite)
                    next
                for (c = i + 2; c <= NF; c++)
                    if ($c == "main") {
                        print $i, keyring
                        exit
                    }
            }'
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$1" '
            function stanza() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") &&
                    (" " components " ") ~ / main / && enabled != "no" && uris != "") {
                    split(uris, u, " ")
                    print u[1], keyring
                    found = 1
                    exit
                }
                types = uris = suites = components = keyring = enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { stanza(); next }
            {
                key = tolower($1)
                value = $0
                sub(/^[^:]*:[ \t]*/, "", value)
                if (key == "types:") types = value
                else if (key == "uris:") uris = value
                else if (key == "suites:") suites = value
                else if (key == "components:") components = value
                else if (key == "signed-by:") keyring = value
                else if (key == "enabled:") enabled = tolower(value)
            }
            END { if (!found) stanza() }' "$file"
    done
}

debianMirror() { # suite
    dmSuite=$1
    # shellcheck disable=SC2046 # the URI and the keyring are words
    set -- $(aptMirror "$dmSuite" | head -n 1)
    mirror=${1:-}
    mirrorKeyring=""
    mirrorProblem=""
    if [ -z "$mirror" ]; then
        mirrorProblem="no Debian entry for $dmSuite with 'main' in apt's sources (/etc/apt/sources.list, /etc/apt/sources.list.d/)"
        return 1
    fi
    case $mirror in
    http://* | https://* | file:/*) ;;
    *)
        mirrorProblem="apt's $dmSuite mirror $mirror is not one that debootstrap can use"
        return 1
        ;;
    esac
    if [ -n "${2:-}" ]; then
        if [ ! -f "$2" ]; then
            mirrorProblem="the keyring $2 that apt's sources name does not exist"
            return 1
        fi
        mirrorKeyring="--keyring=$2"
    fi
}
