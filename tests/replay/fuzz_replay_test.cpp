// SPDX-License-Identifier: MIT
// fuzz_replay_test.cpp - replays the committed fuzz inputs through a fuzz target built with
// the ordinary compiler, so that every input that ever failed, and every seed, is checked by
// the ordinary test suite too. Linked with one target's source, which brings
// LLVMFuzzerTestOneInput; REPLAY_CORPUS and REPLAY_REGRESSIONS name the folders to replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The regular files of `dir`, but hidden ones; none when it does not exist.
std::vector<std::string> files_of(const fs::path& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

std::vector<std::string> replay_files() {
    std::vector<std::string> files = files_of(REPLAY_CORPUS);
    // The regressions folder appears with the first input that ever failed.
    const std::vector<std::string> regressions = files_of(REPLAY_REGRESSIONS);
    files.insert(files.end(), regressions.begin(), regressions.end());
    std::sort(files.begin(), files.end());
    return files;
}

// Without its seeds the replay would pass having replayed nothing: a moved or misnamed corpus
// folder fails here instead.
TEST(ReplayCorpus, HoldsTheSeeds) {
    EXPECT_TRUE(fs::is_directory(REPLAY_CORPUS)) << REPLAY_CORPUS;
    EXPECT_FALSE(files_of(REPLAY_CORPUS).empty()) << REPLAY_CORPUS;
}

class Replay : public ::testing::TestWithParam<std::string> {};

// A failed check aborts, as it does under the fuzzer: the test of that file fails with the
// reason on standard error.
TEST_P(Replay, PassesEveryCheck) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    const fs::path p(info.param);
    std::string name = p.parent_path().parent_path().filename().string() + "_" + p.filename().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay, ::testing::ValuesIn(replay_files()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Replay);

}  // namespace
