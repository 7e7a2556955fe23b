// The log's lines.
#include "fftlog/read/lines.hpp"

#include "fftlog/read/logtext.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fftlog::reading {

Source textSource(std::string_view text)
{
    return [text](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, text.size());
        std::memcpy(buffer, text.data(), n);
        text.remove_prefix(n);
        return n;
    };
}

Source fileSource(std::FILE* in, std::string_view before, int& error)
{
    return [in, &error, before](char* buffer, std::size_t size) mutable {
        if (!before.empty()) {
            const std::size_t n = std::min(size, before.size());
            std::memcpy(buffer, before.data(), n);
            before.remove_prefix(n);
            return n;
        }
        const std::size_t n = error != 0 ? 0 : std::fread(buffer, 1, size, in);
        if (n == 0 && std::ferror(in) != 0 && error == 0)
            error = errno != 0 ? errno : EIO;
        return n;
    };
}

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
