// The fuzz entries on seeds and random bytes: nothing crashes, and a record
// that loads stores the same image again.
#include "ActionsFuzzEntry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using Entry = void (*)(const uint8_t*, size_t);

void Feed(Entry entry, const std::string& s) {
    entry(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void RunSeeds();

// In a child process: the entries keep their world for the whole process,
// as the fuzzer runs them, apart from the other tests' modules.
TEST(ActionsFuzzEntries, SeedsAndRandomBytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunSeeds();
            std::fputs("seeds done\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "seeds done");
}

void RunSeeds() {
    const std::string seeds[] = {
        "SEQLISTBEGIN\nseqbegin\nname \"A\"\nrepeatcount 2\nccinput \"1\"\ntimer enabled\n"
        "timerstart 01/15/2026 06:30\ntimerdelta 000:00:00\nstepbegin\ngenerate 400 ppb no 5\n"
        "gpt 1 ppm 2 ppb\nmanual no 0.1 1 ref 300\nduration 1e3\nexecseq 12\nstepend\nseqend\n"
        "seqlistend",
        "SEQBEGIN NAME \"A\" SEQEND\nSEQBEGIN NAME \"A\"",
        "SEQDELETE \"A\" \"B\"",
        "GENERATE 400 PPB NO 5.0 SELOUTPUT \"B\"",
        "MANUAL NO 99999999999 -1 CONST 1e38",
        "SETCCOUTPUT DISABLED",
    };
    std::mt19937 random(7);
    for (const std::string& seed : seeds) {
        for (Entry e :
             {&actionsfuzz::FuzzUpload, &actionsfuzz::FuzzCommand, &actionsfuzz::FuzzRecord})
            Feed(e, seed);
        for (int round = 0; round < 200; ++round) {
            std::string s = seed;
            for (int k = 0; k < 4; ++k)
                s[random() % s.size()] = static_cast<char>(random() % 256);
            Feed(&actionsfuzz::FuzzUpload, s);
            Feed(&actionsfuzz::FuzzCommand, s);
            std::string bytes(64 + random() % 200, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random() % 256);
            bytes[0] = '\xAE';
            bytes[1] = '\x11'; // the list's class id, so that loading starts
            Feed(&actionsfuzz::FuzzRecord, bytes);
        }
    }
}

} // namespace
