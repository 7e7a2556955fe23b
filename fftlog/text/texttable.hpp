// Plain-text tables whose columns never run into each other: every column
// is as wide as its widest cell (in characters of UTF-8), and columns are
// kept apart by blanks.  The rows are kept as their text (TextRows) until the
// widths are known, so a table takes little more memory than its output.
#pragma once

#include "fftlog/text/textutil.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fftlog {

// Rows of cells kept as one text: the cells of a row parted by a unit
// separator (0x1f), each row ended by a newline.  A cell holds neither.
class TextRows {
public:
    void add(const std::vector<std::string>& cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text_ += separator;
            text_ += cells[c];
        }
        text_ += '\n';
    }

    // Calls `visit` with the cells of each row, in order.
    template <class Visit> void each(Visit visit) const
    {
        std::vector<std::string_view> cells;
        for (std::size_t at = 0; at < text_.size();) {
            const std::size_t end = text_.find('\n', at);
            cells.clear();
            for (std::size_t from = at; from <= end;) {
                std::size_t to = text_.find(separator, from);
                if (to == std::string::npos || to > end)
                    to = end;
                cells.push_back(std::string_view(text_).substr(from, to - from));
                from = to + 1;
            }
            visit(cells);
            at = end + 1;
        }
    }

private:
    static constexpr char separator = '\x1f';
    std::string text_;
};

class TextTable {
public:
    enum Align { left, right };

    // A column with its heading; `gap` blanks go before it (none before the
    // first column).
    void column(std::string heading, Align align, std::size_t gap = 2)
    {
        widths_.push_back(textWidth(heading));
        columns_.push_back({std::move(heading), align, gap});
    }
    // The rows, a cell per column: each column grows to its widest cell.
    void rows(TextRows rows)
    {
        rows_ = std::move(rows);
        rows_.each([this](const std::vector<std::string_view>& cells) {
            for (std::size_t c = 0; c < columns_.size() && c < cells.size(); ++c)
                widths_[c] = std::max(widths_[c], textWidth(cells[c]));
        });
    }

    // Column `col` at most `width` wide (no narrower than its heading): each
    // cell wider than that is written as `cut` makes it, which must fit.
    void narrow(std::size_t col, std::size_t width,
                std::function<std::string(std::string_view)> cut)
    {
        width = std::max(width, textWidth(columns_[col].heading));
        if (widths_[col] <= width)
            return;
        widths_[col] = width;
        columns_[col].cut = std::move(cut);
    }

    std::size_t width(std::size_t col) const { return widths_[col]; }
    // The width of a line that fills every column.
    std::size_t lineWidth() const
    {
        return columns_.empty() ? 0 : start(columns_.size() - 1) + widths_.back();
    }
    // Where column `col` starts in a line.
    std::size_t start(std::size_t col) const
    {
        std::size_t at = 0;
        for (std::size_t c = 0; c < col; ++c)
            at += widths_[c] + columns_[c + 1].gap;
        return at;
    }

    // The heading line and one line per row, each ending in a newline and
    // without trailing blanks, piece by piece.
    void write(const std::function<void(std::string_view)>& put) const
    {
        std::vector<std::string_view> headings;
        for (const Column& c : columns_)
            headings.push_back(c.heading);
        put(line(headings));
        rows_.each([&](const std::vector<std::string_view>& cells) { put(line(cells)); });
    }

private:
    struct Column {
        std::string heading;
        Align align;
        std::size_t gap;
        std::function<std::string(std::string_view)> cut = {}; // of cells too wide (narrow())
    };

    std::string line(const std::vector<std::string_view>& cells) const
    {
        std::string s;
        for (std::size_t c = 0; c < columns_.size() && c < cells.size(); ++c) {
            if (c > 0)
                s.append(columns_[c].gap, ' ');
            const std::string cut = columns_[c].cut && textWidth(cells[c]) > widths_[c]
                                        ? columns_[c].cut(cells[c])
                                        : std::string();
            const std::string_view cell = cut.empty() ? cells[c] : std::string_view(cut);
            const std::size_t pad = widths_[c] - std::min(widths_[c], textWidth(cell));
            if (columns_[c].align == right)
                s.append(pad, ' ');
            s += cell;
            if (columns_[c].align == left)
                s.append(pad, ' ');
        }
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s + "\n";
    }

    std::vector<Column> columns_;
    std::vector<std::size_t> widths_;
    TextRows rows_;
};

} // namespace fftlog
