#!/bin/sh
# The lint suite: shellcheck over every shell script that git tracks, then
# ansible-lint and yamllint over the fleet play (fleet/).  Passes only where
# none of them finds anything, at any severity.
#
#   with shellcheck: -x (it follows what each script sources, from the
#       top of the tree), every severity down to style; a script is a file
#       named *.sh, one whose first line runs sh, dash or bash, or one with
#       a `# shellcheck shell=` line (a file that is only sourced).  An
#       exception is made where the finding is, as
#       `# shellcheck disable=SCnnnn # the reason`.
#   with ansible-lint: the production profile, strict (a warning fails
#       too), offline (nothing is fetched)
#   with yamllint: strict, with the tree's .yamllint where there is one,
#       else yamllint's default settings (a user's own are not read)
#
# Runs from any folder.  Exit status 0 passed, 1 something was found or a
# tool is missing (the packages of the lint suite: scripts/packages.txt).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1

for tool in git shellcheck ansible-lint yamllint; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint: $tool is not installed (the lint suite's packages are in scripts/packages.txt)" >&2
        exit 1
    fi
done
# The tracked files, also where the checkout belongs to another user.
if ! files=$(git -c safe.directory="$root" ls-files); then
    echo "lint: git cannot list the files of $root (the lint suite reads a git checkout)" >&2
    exit 1
fi

# The shell scripts among them, as the arguments.
set --
while IFS= read -r file; do
    [ -f "$file" ] || continue
    case $file in
    *.sh) set -- "$@" "$file" && continue ;;
    esac
    if head -n 1 "$file" | grep -Eq '^#! */(usr/)?bin/(env +)?(sh|dash|bash)( |$)' ||
        grep -Eq '^# shellcheck shell=' "$file"; then
        set -- "$@" "$file"
    fi
done <<FILES
$files
FILES
count=$#
failed=""

echo "lint: shellcheck $(shellcheck --version | awk '/^version:/ { print $2 }') over $count shell scripts"
shellcheck -x --severity=style --format=gcc "$@" || failed="$failed shellcheck"

echo "lint: ansible-lint over fleet/"
ansible-lint --offline --strict --profile production --nocolor fleet/ || failed="$failed ansible-lint"

echo "lint: yamllint over fleet/"
settings=""
for file in .yamllint .yamllint.yaml .yamllint.yml; do
    [ -f "$file" ] && settings=$file && break
done
if [ -n "$settings" ]; then
    yamllint --strict -c "$settings" fleet/ || failed="$failed yamllint"
else
    yamllint --strict -d default fleet/ || failed="$failed yamllint"
fi

if [ -n "$failed" ]; then
    echo "lint: FAILED: the findings above, of$failed" >&2
    exit 1
fi
echo "lint: no finding in $count shell scripts and the fleet play"
