// The log's lines.
#include "fftlog/read/lines.hpp"

#include "fftlog/read/logtext.hpp"

#include <cstring>

namespace fftlog::reading {

Line LineReader::next()
{
    if (!back_.empty()) {
        Line line = std::move(back_.back());
        back_.pop_back();
        return line;
    }
    Line line;
    line.number = newlines_ + 1;
    while (!line.terminated) {
        if (pos_ == size_ && !fill())
            break;
        const char* start = buffer_.data() + pos_;
        const void* newline = std::memchr(start, '\n', size_ - pos_);
        const std::size_t length =
            newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                               : size_ - pos_;
        line.text.append(start, length);
        pos_ += length;
        if (newline != nullptr) {
            ++pos_;
            ++newlines_;
            line.terminated = true;
        }
        if (line.text.size() > 2 * lineLimit)
            line.text.erase(0, line.text.size() - lineLimit);
    }
    if (line.text.size() > lineLimit)
        line.text.erase(0, line.text.size() - lineLimit);
    if (line.terminated && !line.text.empty() && line.text.back() == '\r')
        line.text.pop_back();
    line.end = !line.terminated && line.text.empty();
    return line;
}

bool LineReader::fill()
{
    pos_ = 0;
    size_ = ended_ ? 0 : source_(buffer_.data(), buffer_.size());
    ended_ = size_ == 0;
    return size_ > 0;
}

} // namespace fftlog::reading
