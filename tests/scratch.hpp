// What the end-to-end tests share: a scratch folder that is removed
// afterwards, whole-file reads and writes, and the emulator prefix of a
// cross build.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/fftbench-test-XXXXXX";
        if (mkdtemp(name) != nullptr)
            dir_ = name;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// The words that run a program of this build: in a cross build the
// emulator ("qemu-arm|-L|/usr/..."), else nothing.
inline std::vector<std::string> emulator()
{
    std::vector<std::string> words;
#ifdef FFTBENCH_EMULATOR
    std::stringstream in(FFTBENCH_EMULATOR);
    for (std::string w; std::getline(in, w, '|');)
        if (!w.empty())
            words.push_back(w);
#endif
    return words;
}

} // namespace testing_support
