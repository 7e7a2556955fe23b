#include "fftlog/text/textutil.hpp"
#include "support/logformat.hpp"

#include <algorithm>

#include <cstdarg>
#include <cstdio>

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

std::string squeezed(std::string_view text, std::size_t limit)
{
    std::string out;
    std::size_t characters = 0;
    bool gap = false;
    for (std::size_t i = 0; i < text.size() && characters < limit;) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            gap = !out.empty();
            ++i;
            continue;
        }
        if (gap) {
            out += ' ';
            ++characters;
        }
        gap = false;
        const std::size_t n = std::max<std::size_t>(1, utf8Length(text, i));
        out += printable(text.substr(i, n));
        i += n;
        ++characters;
    }
    return out;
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
