// The checked output stream, the one-shot forms of the writers and the
// reader's messages.
#include "fftlog/write/writer.hpp"

#include "fftlog/text/textutil.hpp"

#include <cerrno>

namespace fftlog {

void CheckedStream::write(std::string_view text)
{
    if (error_ != 0 || text.empty())
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
        error_ = errno != 0 ? errno : EIO;
}

bool CheckedStream::flush()
{
    if (error_ == 0) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
            error_ = errno != 0 ? errno : EIO;
    }
    return error_ == 0;
}

std::string written(MakeWriter make, const RunSet& set, const Comparison* comparison,
                    const WriterOptions& options)
{
    std::string out;
    const std::unique_ptr<Writer> writer = make([&](std::string_view s) { out += s; }, options);
    for (const Entry& e : set.entries)
        writer->run(set, e);
    writer->end(set, comparison);
    return out;
}

std::string formatWarning(const Warning& w, std::string_view file, bool leftOut)
{
    return formatted("%s:%zu: run %d: %s%s", printable(file).c_str(), w.line, w.run, w.what.c_str(),
                     leftOut ? "; left out" : "");
}

} // namespace fftlog
