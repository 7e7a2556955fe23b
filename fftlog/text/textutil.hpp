// Small text helpers that fftlog's writers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fftlog {

// printf into a new string.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
formatted(const char* format, ...);

// The parts one after another, `separator` between each two.
std::string joined(const std::vector<std::string>& parts, const char* separator = ", ");

// "1K", "64K", "1024K": the size of report row `row`.
std::string sizeLabel(int row);

// The length of the UTF-8 sequence that starts at s[at]: 1 to 4, or 0 where
// the bytes there are no valid sequence (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, or cut short).
std::size_t utf8Length(std::string_view s, std::size_t at);

// Characters (code points) of a text that is valid UTF-8: its width in a
// terminal for the texts fftlog writes.
inline std::size_t textWidth(std::string_view s)
{
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
}

// "1 run", "3 runs".
inline std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// At most `width` characters; a longer text ends in "...".
std::string clip(const std::string& s, std::size_t width);

// At most `width` characters; of a longer text its start and its end, with
// "..." in place of the middle ("fleet-l...board-a"), so that names that
// differ at either end stay apart.
std::string clipMiddle(const std::string& s, std::size_t width);

// The names, each at most `width` characters (clipMiddle), and none the
// same as another: a name that meets an earlier one is told apart by a
// number, "pi (2)", "pi (3)", ..., the first that meets no other name.
// Every name that fftlog shows for a machine goes through it.
std::vector<std::string> distinct(const std::vector<std::string>& names,
                                  std::size_t width = static_cast<std::size_t>(-1));

// The shortest text that reads back as the same double (std::to_chars):
// 0.017, 1, 1e-07.
std::string shortest(double value);

// The text with every byte that is not part of valid UTF-8 replaced by '?'.
std::string validUtf8(std::string_view s);

// Safe to show anywhere: valid UTF-8 kept, control characters (C0, DEL,
// C1) and invalid bytes replaced by '?'.
std::string printable(std::string_view s);

// A text of the log (a CPU name, a kernel line) as it is, safe to show:
// the blanks at its ends dropped, each tab one blank, other control
// characters and bytes that are not valid UTF-8 as '?'; blanks inside it
// are kept ("Jan  1"), and nothing is cut.
std::string keptText(std::string_view text);

// Text for XML character data and attribute values.
std::string xml(std::string_view s);

// A CSV field, as valid UTF-8: quoted when it holds a comma, a quote or a
// line end.  A text
// that a spreadsheet would take for a formula (starting with =, +, -, @, a
// tab or a carriage return) is quoted and led by an apostrophe, which
// spreadsheets take as "text, not formula".
std::string csvField(std::string_view s);

} // namespace fftlog
