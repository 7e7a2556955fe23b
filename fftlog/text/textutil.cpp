#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <set>

namespace fftlog {

std::string formatted(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string s;
    for (const std::string& part : parts)
        s += (s.empty() ? "" : separator) + part;
    return s;
}

std::string sizeLabel(int row) { return std::to_string(logformat::sizeK(row)) + "K"; }

std::size_t utf8Length(std::string_view s, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80; // the range of the second byte
    unsigned high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong form
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // at most U+10FFFF
    } else {
        return 0;
    }
    if (at + length > s.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
    return length;
}

std::string keptText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string tabs(text);
    std::replace(tabs.begin(), tabs.end(), '\t', ' ');
    return printable(tabs);
}

std::string clip(const std::string& s, std::size_t width)
{
    if (textWidth(s) <= width)
        return s;
    std::size_t cut = 0;
    for (std::size_t kept = 0; cut < s.size(); ++cut) {
        if ((static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80)
            continue;
        if (kept++ == width - 3)
            break;
    }
    return s.substr(0, cut) + "...";
}

namespace {

// The first `n` characters of a text that is valid UTF-8, and its last `n`.
std::string firstCharacters(const std::string& s, std::size_t n)
{
    std::size_t cut = 0;
    for (std::size_t kept = 0; cut < s.size(); ++cut)
        if ((static_cast<unsigned char>(s[cut]) & 0xc0) != 0x80 && kept++ == n)
            break;
    return s.substr(0, cut);
}

std::string lastCharacters(const std::string& s, std::size_t n)
{
    std::size_t cut = s.size();
    for (std::size_t kept = 0; cut > 0 && kept < n;)
        kept += (static_cast<unsigned char>(s[--cut]) & 0xc0) != 0x80;
    return s.substr(cut);
}

} // namespace

std::string clipMiddle(const std::string& s, std::size_t width)
{
    if (textWidth(s) <= width)
        return s;
    if (width <= 3)
        return firstCharacters(s, width);
    const std::size_t room = width - 3;
    return firstCharacters(s, room - room / 2) + "..." + lastCharacters(s, room / 2);
}

std::vector<std::string> distinct(const std::vector<std::string>& names, std::size_t width)
{
    std::set<std::string> clipped;
    for (const std::string& name : names)
        clipped.insert(clipMiddle(name, width));
    std::set<std::string> made;
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& full : names) {
        std::string name = clipMiddle(full, width);
        for (std::size_t n = 2; made.count(name) != 0; ++n) {
            const std::string number = " (" + std::to_string(n) + ")";
            std::string numbered =
                clipMiddle(full, width > number.size() ? width - number.size() : 0) + number;
            if (clipped.count(numbered) == 0) // else another name is that one: the next number
                name = std::move(numbered);
        }
        made.insert(name);
        out.push_back(std::move(name));
    }
    return out;
}

std::string shortest(double value)
{
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

namespace {

// The text with each invalid byte, and each character that `keep` refuses,
// replaced by '?'.
template <class Keep> std::string replacedBytes(std::string_view s, Keep keep)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0 || !keep(s.substr(i, n)))
            out += '?';
        else
            out += s.substr(i, n);
        i += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace

std::string validUtf8(std::string_view s)
{
    return replacedBytes(s, [](std::string_view) { return true; });
}

std::string printable(std::string_view s)
{
    return replacedBytes(s, [](std::string_view c) {
        const auto b0 = static_cast<unsigned char>(c[0]);
        if (c.size() == 1)
            return b0 >= ' ' && b0 != 127;
        // C1 controls, U+0080 ... U+009F.
        return !(b0 == 0xc2 && static_cast<unsigned char>(c[1]) < 0xa0);
    });
}

std::string xml(std::string_view s)
{
    std::string out;
    for (const char c : printable(s)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string csvField(std::string_view s)
{
    const bool formula =
        !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
    const std::string text = validUtf8(s);
    if (!formula && text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string out = formula ? "\"'" : "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace fftlog
