// The held text of the log reader.
#include "fftlog/read/held.hpp"

#include <algorithm>

namespace fftlog::reading {

void HeldText::add(const Line& line)
{
    if (recording_) {
        recorded_.push_back(line.text);
        recordedBytes_ += line.text.size();
    }
    if (text_.empty())
        firstLine_ = line.number;
    text_ += line.text;
    if (line.terminated)
        text_ += '\n';
    mostHeld_ = std::max(mostHeld_, text_.size() + recordedBytes_);
}

std::size_t HeldText::lineAt(std::size_t pos) const
{
    return firstLine_ + static_cast<std::size_t>(std::count(
                            text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

void HeldText::drop(std::size_t cut)
{
    firstLine_ = lineAt(cut);
    text_.erase(0, cut);
}

void HeldText::stopRecording()
{
    recording_ = false;
    recorded_.clear();
    recordedBytes_ = 0;
}

} // namespace fftlog::reading
