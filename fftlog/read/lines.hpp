// The log's lines, one at a time, from any source of bytes.  The reader's
// own header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fftlog::reading {

// Where the bytes come from: fills the buffer, returns how many; 0 at the end.
using Source = std::function<std::size_t(char*, std::size_t)>;

// The bytes of `text`, which must outlive the source.
Source textSource(std::string_view text);

// The bytes of `before` (what was read of the file already to tell its
// kind), then the rest of the file.  A read error ends the bytes like the
// end of the file and leaves its errno value in `error`, which must
// outlive the source.
Source fileSource(std::FILE* in, std::string_view before, int& error);

struct Line {
    std::string text;        // without its newline, or the CR before it
    std::size_t number = 0;  // from 1
    bool terminated = false; // a newline ends it
    bool end = false;        // no line: the input has ended
};

// The log's lines, one at a time.  A line longer than lineLimit keeps only
// its last lineLimit bytes: no part of a run is that long, but its end may
// be a rule where logs were pasted together.
class LineReader {
public:
    explicit LineReader(Source source) : source_(std::move(source)), buffer_(65536) {}

    Line next();

    // Hands a line back: next() returns it again, the last handed back
    // first.
    void handBack(Line line) { back_.push_back(std::move(line)); }

private:
    bool fill();

    Source source_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;
    std::size_t newlines_ = 0;
    std::vector<Line> back_;
};

} // namespace fftlog::reading
