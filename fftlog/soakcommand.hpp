// fftlog on soak logs: the logs read, the soaks compared, and every output
// written, for the command line (main.cpp), which has opened the logs,
// told their kind and checked the files to write already.
#pragma once

#include "fftlog/select.hpp"
#include "fftlog/write/writer.hpp"

#include <string>
#include <vector>

namespace fftlog {

struct SoakRequest {
    std::vector<std::string> files;
    std::vector<std::string> starts; // what was read of each already (kind.hpp: keptStart)
    std::vector<std::string> sides;  // the selectors' texts, for the messages
    std::vector<Selector> selectors;
    std::vector<std::string> toFiles; // of fileFormats(), "" where none is asked for
    bool machineByFolder = false;
    std::string format; // a name of formats()
    bool wide = false;
};

// Writes the chosen format's output with `out` and each file format's into
// `texts` (by fileFormats()' order).  Returns the status: 0; or 1 where a
// log could not be read to its end, where no log held a soak or a side of
// --compare selects none (`files` false then: no file is to be written).
int writeSoaks(const SoakRequest& request, const Put& out, std::vector<std::string>& texts,
               bool& files);

} // namespace fftlog
