// Markdown: the documents (document.hpp) with their tables as pipe tables,
// the way results are pasted into forums, issues and wikis, and every text
// escaped to read as itself.
#include "fftlog/write/document.hpp"

#include <cctype>
#include <string_view>

namespace fftlog {

namespace {

// Whether text[at] is the '.' of "www." that would begin a link.
bool wwwDot(std::string_view text, std::size_t at)
{
    if (at < 3 || text[at] != '.')
        return false;
    for (std::size_t k = at - 3; k < at; ++k)
        if ((text[k] | 0x20) != 'w')
            return false;
    return at == 3 || std::isalnum(static_cast<unsigned char>(text[at - 4])) == 0;
}

bool nameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '+' || c == '-';
}

// Whether text[at] is a ':' that opens an emoji shortcode (":smile:",
// ":+1:"), which GitHub and pandoc's GFM show as a picture: a name of
// letters, digits, '_', '+' and '-' up to the next ':'.  A name of one or
// two digits alone is none, so that a clock time ("20:45:00") stays as it
// is.
bool opensShortcode(std::string_view text, std::size_t at)
{
    if (text[at] != ':')
        return false;
    std::size_t end = at + 1;
    bool digitsOnly = true;
    while (end < text.size() && nameCharacter(text[end])) {
        digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(text[end])) != 0;
        ++end;
    }
    const std::size_t length = end - at - 1;
    return length > 0 && end < text.size() && text[end] == ':' && !(digitsOnly && length <= 2);
}

// The text as Markdown that reads as the text itself, within a line: a
// backslash before every character to which GFM (and GitHub) give a
// meaning there (emphasis, code, strikethrough, links and images, HTML and
// entities, math; in a table's cell the '|' that would end it), and before
// the ':' of "scheme://" and the '.' of "www." that would begin a link.  An
// '@' would begin a mention or end the name of an e-mail link whatever
// escapes it ("debian-kernel@lists.debian.org" in Debian's kernel line), and
// GitHub turns a shortcode into an emoji in the text that the Markdown
// gives, a backslash or not: an empty comment, which shows as nothing,
// after the '@' and after the ':' that opens a shortcode parts them.
std::string plain(std::string_view text, bool inCell = false)
{
    static constexpr std::string_view marks = "\\`*_~<>[]&!$";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (marks.find(c) != std::string_view::npos || (inCell && c == '|') ||
            (c == ':' && text.substr(i + 1, 2) == "//") || wwwDot(text, i))
            out += '\\';
        out += c;
        if (c == '@' || opensShortcode(text, i))
            out += "<!-- -->";
    }
    return out;
}

// The text as Markdown that reads as itself at the start of a block's line
// (a list item, a paragraph), where its start could open a block of its
// own: leading blanks and tabs (four columns make code) become entities, a leading mark
// (`#`, `-`, `+`, `>`, `|`, ...) is escaped, and so is the `.` or `)` after
// a leading word (`1.`, `1)`, pandoc's `a)` and `iv.`), which would begin
// an ordered list.
std::string blockStart(std::string_view text)
{
    std::string out;
    std::size_t at = 0;
    for (; at < text.size() && (text[at] == ' ' || text[at] == '\t'); ++at)
        out += text[at] == ' ' ? "&#32;" : "&#9;";
    std::string rest = plain(text.substr(at));
    std::size_t word = 0;
    while (word < rest.size() && std::isalnum(static_cast<unsigned char>(rest[word])) != 0)
        ++word;
    if (word < rest.size() && std::ispunct(static_cast<unsigned char>(rest[word])) != 0 &&
        rest[word] != '\\' && (word == 0 || rest[word] == '.' || rest[word] == ')'))
        rest.insert(word, 1, '\\');
    return out + rest;
}

// A line of its own: Markdown runs lines that no blank line parts into one
// paragraph.  (Appended piece by piece: g++ 12 warns falsely (-Wrestrict)
// inside std::string for a chain of + on a temporary.)
std::string paragraph(std::string_view text)
{
    std::string out = "\n";
    out += blockStart(text);
    out += '\n';
    return out;
}

// An item of a list, on one line.
std::string listItem(std::string_view text)
{
    std::string out = "- ";
    out += blockStart(text);
    out += '\n';
    return out;
}

// A pipe-table cell.
std::string cell(std::string_view text) { return plain(text, true); }

template <class Cells> std::string tableLine(const Cells& cells)
{
    std::string line = "|";
    for (const auto& c : cells) {
        line += ' ';
        line += cell(c);
        line += " |";
    }
    line += '\n';
    return line;
}

// The heading line, each heading with its unit, and the alignment line.
std::string tableHead(const std::vector<Column>& columns)
{
    std::vector<std::string> headings;
    std::string align = "|";
    for (const Column& c : columns) {
        headings.push_back(headingWithUnit(c));
        align += c.align == Align::right ? " ---: |" : " :--- |";
    }
    return tableLine(headings) + align + "\n";
}

class MarkdownDialect : public Dialect {
public:
    void write(Block block, bool first, const Put& put) const override
    {
        switch (block.part) {
        case Part::runs:
        case Part::comparison:
            // A blank line ends the paragraph before a table.
            put(std::string(first ? "" : "\n") + tableHead(block.table.columns));
            block.table.rows.each(
                [&](const std::vector<std::string_view>& cells) { put(tableLine(cells)); });
            return;
        case Part::sides:
        case Part::machines:
            // A list, an item a line; a blank line parts it from what
            // comes before.
            put(first ? "" : "\n");
            for (const std::string& line : block.lines)
                put(listItem(line));
            return;
        case Part::heading:
        case Part::chart:
            return;
        default:
            for (const std::string& line : block.lines)
                put(paragraph(line));
        }
    }
};

} // namespace

const Dialect& markdownDialect()
{
    static const MarkdownDialect dialect;
    return dialect;
}

std::unique_ptr<Writer> markdownWriter(Put put, const WriterOptions& options)
{
    return documentWriter(std::move(put), options, RunLayout::wide, markdownDialect());
}

} // namespace fftlog
