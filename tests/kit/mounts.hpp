// A command run in a private mount namespace, for the cases that put a
// fake over /proc or /sys.  Root gets one of its own (unshare -m); an
// ordinary user one inside a user namespace of its own (unshare -r -m),
// whose mounts never reach the parent's.  In a chroot, where unshare cannot
// make the root folder private, it keeps the propagation it found
// (--propagation unchanged) and the command first makes the mount it covers
// private, so that nothing it mounts reaches another namespace; where that
// cannot be done the command exits with mountsNotPrivate.
#pragma once

#include "../scratch.hpp"

#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

inline constexpr int mountsNotPrivate = 90;

// The words that run `command` with `targets` (the folders it will mount
// over, or mount over files in) made private first.  unchanged:
// --propagation unchanged.
inline std::vector<std::string> privateMounts(const std::vector<std::string>& targets,
                                              const std::vector<std::string>& command,
                                              bool unchanged)
{
    std::vector<std::string> argv = {"unshare", "-m"};
    if (geteuid() != 0)
        argv.insert(argv.begin() + 1, "-r");
    if (unchanged)
        argv.insert(argv.end(), {"--propagation", "unchanged"});
    // Each target is a word of its own after the script ($1 ...), shifted
    // off before the command runs.
    const std::string n = std::to_string(targets.size());
    const std::string notPrivate = std::to_string(mountsNotPrivate);
    argv.insert(argv.end(),
                {"sh", "-c",
                 "if mount --make-rprivate / 2>/dev/null; then shift " + n +
                     "; else for target in $(seq " + n +
                     "); do mount --make-rprivate \"$1\" 2>/dev/null || exit " + notPrivate +
                     "; shift; done; fi; exec \"$@\"",
                 "sh"});
    argv.insert(argv.end(), targets.begin(), targets.end());
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}
inline std::vector<std::string>
privateMounts(const std::string& target, const std::vector<std::string>& command, bool unchanged)
{
    return privateMounts(std::vector<std::string>{target}, command, unchanged);
}

// Whether a private mount namespace in which `target` can be mounted over
// can be had here, and how (the `unchanged` to pass to privateMounts).
inline bool mountNamespaceAvailable(const std::string& target, bool& unchanged)
{
    for (const bool u : {false, true}) {
        Scratch scratch;
        Command c;
        c.argv = privateMounts(target,
                               {"sh", "-c", "mount -t tmpfs tmpfs \"$0\" && echo ok", target}, u);
        c.cwd = scratch.dir();
        const Outcome r = runCommand(c);
        if (r.status == 0 && r.out == "ok\n") {
            unchanged = u;
            return true;
        }
    }
    return false;
}

} // namespace testing_support
