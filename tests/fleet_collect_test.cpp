// The fleet's collection of a board's log on the controller
// (fleet/roles/fftbench/files/collect.sh): every run the controller ever
// collected is kept exactly once, in the log or in a copy beside it, and
// this play's log holds just the runs this collection added, whatever the
// board did to its log meanwhile.
#include "fftlog/tools/samplelog.hpp"
#include "scratch.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::Command;
using testing_support::Outcome;
using testing_support::readFile;
using testing_support::runCommand;
using testing_support::Scratch;
using testing_support::writeFile;

namespace fs = std::filesystem;
namespace sample = fftlog::sample;

std::string runs(std::initializer_list<int> seeds)
{
    std::string text;
    for (const int seed : seeds)
        text += sample::logText(sample::makeRun(seed));
    return text;
}

// The copies kept beside the log, by name.
std::vector<std::string> keptCopies(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("FFT-tests.before-", 0) == 0 && e.is_regular_file())
            names.push_back(name);
    }
    return names;
}

struct Collected {
    Outcome outcome;
    std::string folder; // the board's folder on the controller
    std::string play;   // this play's folder
};

Collected collect(const Scratch& scratch, const std::string* before, const std::string& fetched)
{
    Collected c{{}, scratch.path("b1"), scratch.path("play")};
    fs::create_directories(c.folder + "/.incoming");
    if (before != nullptr)
        writeFile(c.folder + "/FFT-tests.txt", *before);
    writeFile(c.folder + "/.incoming/FFT-tests.txt", fetched);
    Command command;
    command.argv = {"sh", FFTBENCH_SOURCE_DIR "/fleet/roles/fftbench/files/collect.sh", c.folder,
                    c.play};
    c.outcome = runCommand(command);
    return c;
}

TEST(FleetCollect, EveryRunKeptOnceAndThisPlaysRunsApart)
{
    struct Case {
        const char* name;
        bool collectedBefore;
        std::string before;  // the log collected earlier
        std::string fetched; // the board's log now
        const char* word;
        std::string kept; // the copy kept beside the log, if any
        std::string play; // this play's log ("" where none is written)
    };
    const std::vector<Case> cases = {
        {"the first log", false, "", runs({0, 1}), "collected", "", runs({0, 1})},
        {"the log grown by a run", true, runs({0}), runs({0, 1}), "extended", "", runs({1})},
        {"the log as it was", true, runs({0, 1}), runs({0, 1}), "unchanged", "", ""},
        // Set back to an older copy, then run again: the runs shared with
        // the older copy are in the log, those it lost only in the copy.
        {"set back to a shorter log, then a run", true, runs({0, 1, 2}), runs({0, 3}), "reset",
         runs({1, 2}), runs({3})},
        {"a new card", true, runs({0, 1}), runs({2}), "reset", runs({0, 1}), runs({2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const Collected r = collect(scratch, c.collectedBefore ? &c.before : nullptr, c.fetched);
        ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
        EXPECT_EQ(r.outcome.out.rfind(c.word, 0), 0u) << r.outcome.out;
        EXPECT_EQ(readFile(r.folder + "/FFT-tests.txt"), c.fetched);
        EXPECT_FALSE(fs::exists(r.folder + "/.incoming/FFT-tests.txt"));
        const std::vector<std::string> kept = keptCopies(r.folder);
        if (c.kept.empty()) {
            EXPECT_TRUE(kept.empty());
        } else {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(r.outcome.out, "reset " + kept[0] + "\n");
            EXPECT_EQ(readFile(r.folder + "/" + kept[0]), c.kept);
        }
        if (c.play.empty())
            EXPECT_FALSE(fs::exists(r.play + "/FFT-tests.txt"));
        else
            EXPECT_EQ(readFile(r.play + "/FFT-tests.txt"), c.play);
    }
}

// Links at the names a copy would take (left by hand, or pointing at a
// folder since removed) are neither followed nor replaced: the copy takes
// a name of its own.
TEST(FleetCollect, ALinkAtTheKeptNameIsLeftAlone)
{
    Scratch scratch;
    fs::create_directories(scratch.path("b1"));
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> links;
    for (std::time_t t = now; t < now + 5; ++t) {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", std::gmtime(&t));
        links.push_back(scratch.path("b1/FFT-tests.before-" + std::string(stamp) + ".txt"));
        fs::create_symlink(scratch.path("gone/FFT-tests.txt"), links.back());
    }
    const std::string before = runs({0, 1});
    const Collected r = collect(scratch, &before, runs({2}));
    ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
    const std::vector<std::string> kept = keptCopies(r.folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(r.folder + "/" + kept[0]), before);
    EXPECT_EQ(readFile(r.folder + "/FFT-tests.txt"), runs({2}));
    for (const std::string& link : links)
        EXPECT_TRUE(fs::is_symlink(link) && !fs::exists(link)) << link;
    EXPECT_FALSE(fs::exists(scratch.path("gone")));
}

} // namespace
