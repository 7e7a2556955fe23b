// The texts of a run as the log reader matches them, and the reader's
// limits, all derived from support/logformat.hpp.  The reader's own header.
#pragma once

#include "support/logformat.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace fftlog::reading {

using namespace std::string_literals;
// The run's texts, as the programs write them.
inline const std::string ruleBlank = logformat::rule + "\n"s; // rule and blank line
inline const std::string titlePrefix = "  "s + logformat::titlePrefix;
inline const std::string anchor = ruleBlank + titlePrefix;
inline constexpr std::string_view versionHeading = logformat::versionHeading;
// The console's cpuinfo heading without its newlines: "From File /proc/cpuinfo".
inline constexpr std::string_view cpuinfoHeadingLine =
    std::string_view(logformat::cpuinfoHeading).substr(1, sizeof logformat::cpuinfoHeading - 3);
inline constexpr std::string_view sizeHeading = logformat::sizeHeading;
inline constexpr std::string_view checkIndent = logformat::checkIndent;
inline constexpr std::string_view endPrefix = logformat::endPrefix;
inline constexpr std::string_view verdictPrefix = logformat::verdictPrefix;

inline constexpr std::size_t hostLimit = logformat::hostLimit;
// Longest stretch from the first rule of a run to its anchor: rule and blank,
// cpuinfo text and " \n", the version heading, version text, " \n" and "\n".
inline const std::size_t hostSpan =
    ruleBlank.size() + hostLimit + 2 + versionHeading.size() + hostLimit + 3;
// The longest line kept whole (no line of a run comes near it).
inline constexpr std::size_t lineLimit = 4096;

} // namespace fftlog::reading
