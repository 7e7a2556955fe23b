// What the log reader holds of the log: its text since the last complete
// run, line by line as it goes by, of which the reader keeps only the last
// part (no host details reach further back than `hostSpan` bytes before
// their anchor); and while a run's report is read whose console copy
// follows (tee -a), that report's lines one by one, to match the copy
// against.  The reader's own header.
#pragma once

#include "fftlog/read/lines.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace fftlog::reading {

class HeldText {
public:
    // The line, with its newline where it has one (and among the recorded
    // lines while recording).
    void add(const Line& line);
    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    // The line number of a byte held.
    std::size_t lineAt(std::size_t pos) const;
    // Lets go of the first `cut` bytes.
    void drop(std::size_t cut);
    // Lets go of all of the text: a run is complete.
    void clear() { text_.clear(); }

    // Records the lines added from now on, until stopRecording() lets go of
    // them.
    void record() { recording_ = true; }
    void stopRecording();
    const std::vector<std::string>& recorded() const { return recorded_; }

    // The most bytes held at once, the text and the recorded lines.
    std::size_t mostHeld() const { return mostHeld_; }

private:
    std::string text_;
    std::size_t firstLine_ = 1; // the line of its first byte
    bool recording_ = false;
    std::vector<std::string> recorded_;
    std::size_t recordedBytes_ = 0;
    std::size_t mostHeld_ = 0;
};

} // namespace fftlog::reading
