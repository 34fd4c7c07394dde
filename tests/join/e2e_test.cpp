// SPDX-License-Identifier: MIT
// The real programs end to end: quarvel's listings joined back by quarvel-join in every
// layout, what cannot come back, and quarvel-join's status, messages and files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document_generator.h"
#include "support/under_tsan.h"

namespace fs = std::filesystem;

namespace {

// The programs as the shell starts them, through the emulator of a cross build if any.
const std::string emulator = EMULATOR_WORDS;
const std::string quarvel = (emulator.empty() ? "" : emulator + " ") + QUARVEL_EXE;
const std::string join = (emulator.empty() ? "" : emulator + " ") + QUARVEL_JOIN_EXE;

struct Layout {
    const char* options;
    const char* name;
};
const Layout layouts[] = {{"", "terse"}, {"-v", "verbose"}, {"-n", "numbered terse"},
                          {"-v -n", "numbered verbose"}};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; gives its exit status, or -1 when it did not exit.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JoinEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(WORK_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    fs::path file(const std::string& name) const { return dir_ / name; }
    std::string path(const std::string& name) const { return quoted(file(name).string()); }

    // quarvel's listing of `document` in `layout` joined back through a pipe.
    std::string round_trip(const std::string& document, const Layout& layout) {
        write_bytes(file("in"), document);
        // A new name each time: an empty listing would leave an old document in place.
        fs::remove(file("out"));
        const int status = run(quarvel + " " + layout.options + " " + path("in") + " 2>/dev/null | " +
                               join + " - " + path("out"));
        EXPECT_EQ(status, 0) << layout.name;
        return read_bytes(file("out"));
    }

    // Runs quarvel-join with `words`; keeps its standard output and error in files.
    // `redirects` come last, so that they can close a stream the others opened.
    int join_with(const std::string& words, const std::string& redirects = "") {
        return run(join + " " + words + " >" + path("stdout") + " 2>" + path("stderr") + " " + redirects);
    }
    std::string joined_stdout() const { return read_bytes(file("stdout")); }
    std::string joined_stderr() const { return read_bytes(file("stderr")); }

    fs::path dir_;
};

// Where documents differ, the offset of the first difference is what tells the cause.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

TEST_F(JoinEndToEnd, GeneratedDocumentsComeBackInEveryLayout) {
    std::vector<std::string> documents = edge_documents();
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        documents.push_back(generate_document(seed, seed * 1500));
    }
    documents.push_back(generate_document(1000, 3u << 20));  // over the join's read block
    for (const auto& layout : layouts) {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const std::string back = round_trip(documents[i], layout);
            ASSERT_TRUE(back == documents[i])
                << layout.name << ", document " << i << ": " << first_difference(documents[i], back);
        }
    }
}

TEST_F(JoinEndToEnd, SamplesComeBackInEveryLayout) {
    int samples = 0;
    for (const auto& entry : fs::directory_iterator(SAMPLES_DIR)) {
        if (!entry.is_regular_file()) continue;
        ++samples;
        const std::string document = read_bytes(entry.path());
        for (const auto& layout : layouts) {
            const std::string back = round_trip(document, layout);
            EXPECT_TRUE(back == document) << entry.path() << ", " << layout.name << ": "
                                          << first_difference(document, back);
        }
    }
    EXPECT_GT(samples, 0);
}

TEST_F(JoinEndToEnd, WhatTheListingChangedStaysChanged) {
    struct Lossy {
        const char* label;
        std::string document;
        std::string comes_back;
    };
    const Lossy cases[] = {
        {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
        {"lone CR becomes LF", "a\rb\r", "a\nb\n"},
        {"CR LF in a comment becomes LF", "<!--a\r\nb-->", "<!--a\nb-->"},
        {"line end in a tag becomes a blank", "<a\nb>c\n", "<a b>c\n"},
        {"CR LF in a tag becomes one blank", "<a\r\nb>", "<a b>"},
        {"line end in a tag of 2729 bytes becomes a blank", "<a " + std::string(2726, 'x') + "\nb>",
         "<a " + std::string(2726, 'x') + " b>"},
        {"line end in a tag of 2730 bytes cuts it and stays",
         "<a " + std::string(2727, 'x') + "\nb>", "<a " + std::string(2727, 'x') + "\nb>"},
        {"zero bytes become blanks", std::string("x\0y<p\0>", 7), "x y<p >"},
    };
    for (const auto& layout : layouts) {
        for (const auto& c : cases) {
            EXPECT_EQ(round_trip(c.document, layout), c.comes_back) << c.label << ", " << layout.name;
        }
    }
}

TEST_F(JoinEndToEnd, BadLinesAreReportedAndTheRestJoined) {
    write_bytes(file("in.lst"), "1000:<a>\r\n2001:\r\nnot a record\r\n/Txt: 'b'\r\n" +
                                    std::string(100000, 'x') + "\n9/2000:c");
    EXPECT_EQ(join_with(path("in.lst")), 2);
    EXPECT_EQ(joined_stdout(), "<a>\nbc");
    const std::string name = file("in.lst").string();
    EXPECT_EQ(joined_stderr(), "ERROR: line 3 of " + name + " is not a record\n" +
                                   "ERROR: line 5 of " + name +
                                   " is longer than 65536 bytes, not a record\n");
}

TEST_F(JoinEndToEnd, StandardInputIsNamedDash) {
    write_bytes(file("in.lst"), "2001:a\nbad\n");
    EXPECT_EQ(join_with("< " + path("in.lst")), 2);
    EXPECT_EQ(joined_stdout(), "a\n");
    EXPECT_EQ(joined_stderr(), "ERROR: line 2 of - is not a record\n");
}

TEST_F(JoinEndToEnd, CleanJoinSaysNothing) {
    write_bytes(file("in.lst"), "1/Tag: '<p>'\n1/Txt+LF: 'x'\n");
    const std::vector<std::string> word_lists = {path("in.lst"), path("in.lst") + " -",
                                                 "- < " + path("in.lst"), "- - < " + path("in.lst")};
    for (const auto& words : word_lists) {
        EXPECT_EQ(join_with(words), 0) << words;
        EXPECT_EQ(joined_stdout(), "<p>x\n") << words;
        EXPECT_EQ(joined_stderr(), "") << words;
    }
}

TEST_F(JoinEndToEnd, UsageErrors) {
    write_bytes(file("in.lst"), "2000:a\n");
    const std::vector<std::string> word_lists = {"a b c", "-v", "--help", path("in.lst") + " -n",
                                                 "-- " + path("in.lst")};
    for (const auto& words : word_lists) {
        EXPECT_EQ(join_with(words), 1) << words;
        EXPECT_EQ(joined_stdout(), "") << words;
        EXPECT_EQ(joined_stderr().rfind("quarvel-join -- turn a Quarvel listing back into the document.\n", 0), 0u)
            << words;
    }
}

TEST_F(JoinEndToEnd, FilesThatFail) {
    write_bytes(file("in.lst"), "2000:a\n");
    fs::create_directories(file("folder"));
    struct Failing {
        std::string words;
        std::string message;
        std::string redirects;
    };
    const Failing cases[] = {
        {path("missing.lst") + " " + path("out"),
         "ERROR: could not open '" + file("missing.lst").string() + "': No such file or directory\n", ""},
        {path("folder"), "ERROR: could not open '" + file("folder").string() + "': Is a directory\n", ""},
        {"< " + path("folder"), "ERROR: could not read '-'\n", ""},
        {path("in.lst") + " " + path("no/such/out"),
         "ERROR: could not create '" + file("no/such/out").string() + "': No such file or directory\n", ""},
        {path("in.lst") + " " + path("folder"),
         "ERROR: could not create '" + file("folder").string() + "': Is a directory\n", ""},
        {path("in.lst") + " /dev/full", "ERROR: could not write '/dev/full'\n", ""},
        {path("in.lst"), "ERROR: could not create '-': Bad file descriptor\n", ">&-"},
        {"- " + path("out"), "ERROR: could not open '-': Bad file descriptor\n", "<&-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(join_with(c.words, c.redirects), 2) << c.words << " " << c.redirects;
        EXPECT_EQ(joined_stderr(), c.message) << c.words;
    }
    EXPECT_FALSE(fs::exists(file("out"))) << "an output was created although its input was missing";
}

TEST_F(JoinEndToEnd, OutputThatIsTheInputIsRefused) {
    // /dev/stdin leads into /proc, so it is not deleted, and it is the open input.
    const std::string listing = "2001:keep me\n";
    write_bytes(file("in.lst"), listing);
    EXPECT_EQ(join_with(path("in.lst") + " /dev/stdin < " + path("in.lst")), 2);
    EXPECT_EQ(joined_stderr(), "ERROR: could not create '/dev/stdin': it is the input '" +
                                   file("in.lst").string() + "'\n");
    EXPECT_EQ(read_bytes(file("in.lst")), listing);
}

TEST_F(JoinEndToEnd, OldFilesAndLinksAreReplaced) {
    write_bytes(file("in.lst"), "2001:new\n");
    write_bytes(file("out"), "an old and longer document\n");
    EXPECT_EQ(join_with(path("in.lst") + " " + path("out")), 0);
    EXPECT_EQ(read_bytes(file("out")), "new\n");

    // A link is replaced by the document, with the mode of what it led to, which stays as
    // it was.
    write_bytes(file("target"), "target\n");
    ASSERT_EQ(chmod(file("target").c_str(), 0640), 0);
    fs::create_symlink(file("target"), file("link"));
    EXPECT_EQ(join_with(path("in.lst") + " " + path("link")), 0);
    EXPECT_FALSE(fs::is_symlink(file("link")));
    EXPECT_EQ(read_bytes(file("link")), "new\n");
    EXPECT_EQ(read_bytes(file("target")), "target\n");
    struct stat st {};
    ASSERT_EQ(stat(file("link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The input itself, named as the output: replaced by what was read.
    EXPECT_EQ(join_with(path("in.lst") + " " + path("in.lst")), 0);
    EXPECT_EQ(read_bytes(file("in.lst")), "new\n");
}

// The temporaries a join writes beside an old file, left in the test's folder.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".quarvel-join-", 0) == 0) found.push_back(name);
    }
    return found;
}

TEST_F(JoinEndToEnd, ArgumentsSwappedLeaveTheListingAsItWas) {
    // The user's edited listing, named as the output: no line of the document is a record.
    write_bytes(file("index.html"), "<p>\nHi\n");
    const std::string listing = "1/Tag: '<p>'\n1/Txt+LF: ''\n2/Txt+LF: 'Hi'\n";
    write_bytes(file("index.lst"), listing);
    EXPECT_EQ(join_with(path("index.html") + " " + path("index.lst")), 2);
    const std::string document = file("index.html").string();
    EXPECT_EQ(joined_stderr(), "ERROR: line 1 of " + document + " is not a record\n" +
                                   "ERROR: line 2 of " + document + " is not a record\n" +
                                   "ERROR: no line of " + document + " was a record; '" +
                                   file("index.lst").string() + "' is left as it was\n");
    EXPECT_EQ(read_bytes(file("index.lst")), listing);
    EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{});

    // An empty listing holds no record either: the old document stays.
    write_bytes(file("empty.lst"), "");
    EXPECT_EQ(join_with(path("empty.lst") + " " + path("index.html")), 2);
    EXPECT_EQ(read_bytes(file("index.html")), "<p>\nHi\n");
}

TEST_F(JoinEndToEnd, DocumentGivenAsListingLeavesNoNewFile) {
    // A page of 116 lines, none of them a record, joined onto a name that is free: ten
    // messages, the count of the rest, and no file of that name afterwards.
    std::string page = "<html>\n";
    for (int i = 1; i <= 115; ++i) page += "<p>line " + std::to_string(i) + "</p>\n";
    write_bytes(file("page.html"), page);
    EXPECT_EQ(join_with(path("page.html") + " " + path("out.html")), 2);
    const std::string name = file("page.html").string();
    std::string want;
    for (int i = 1; i <= 10; ++i) want += "ERROR: line " + std::to_string(i) + " of " + name + " is not a record\n";
    want += "ERROR: 106 more lines of " + name + " are not records\n";
    want += "ERROR: no line of " + name + " was a record; '" + file("out.html").string() + "' was not made\n";
    EXPECT_EQ(joined_stderr(), want);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file("out.html"))));
    EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{});

    // One record among the bad lines: the new file is made and holds it.
    write_bytes(file("mixed.lst"), page + "2001:kept\n");
    EXPECT_EQ(join_with(path("mixed.lst") + " " + path("out.html")), 2);
    EXPECT_EQ(read_bytes(file("out.html")), "kept\n");

    // An empty listing is the listing of an empty document: the new file is made, empty.
    write_bytes(file("empty.lst"), "");
    EXPECT_EQ(join_with(path("empty.lst") + " " + path("empty.html")), 0);
    EXPECT_TRUE(fs::is_regular_file(file("empty.html")));
    EXPECT_EQ(read_bytes(file("empty.html")), "");

    // A device is no new file: it is written to and stays.
    EXPECT_EQ(join_with(path("page.html") + " /dev/null"), 2);
    EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST_F(JoinEndToEnd, BadLinesAmongRecordsStillReplace) {
    write_bytes(file("in.lst"), "2001:new\nnot a record\n2000:end\n");
    write_bytes(file("out"), "old\n");
    EXPECT_EQ(join_with(path("in.lst") + " " + path("out")), 2);
    EXPECT_EQ(joined_stderr(), "ERROR: line 2 of " + file("in.lst").string() + " is not a record\n");
    EXPECT_EQ(read_bytes(file("out")), "new\nend");
}

TEST_F(JoinEndToEnd, FailedJoinLeavesTheOldFile) {
    // A file size limit of 4 KiB with its signal ignored: the write fails as on a full disk.
    std::string listing;
    for (int i = 0; i < 1000; ++i) listing += "2001:line " + std::to_string(i) + " of the document\n";
    write_bytes(file("big.lst"), listing);
    write_bytes(file("out"), "old\n");
    EXPECT_EQ(run("bash -c \"trap '' XFSZ; ulimit -f 4; exec " + join + " " + path("big.lst") + " " +
                  path("out") + "\" 2>" + path("stderr")),
              2);
    EXPECT_EQ(joined_stderr(), "ERROR: could not write '" + file("out").string() + "'\n");
    EXPECT_EQ(read_bytes(file("out")), "old\n");

    // A listing that cannot be read to its end: here a folder on standard input.
    fs::create_directories(file("folder"));
    EXPECT_EQ(join_with("- " + path("out") + " < " + path("folder")), 2);
    EXPECT_EQ(joined_stderr(), "ERROR: could not read '-'\n");
    EXPECT_EQ(read_bytes(file("out")), "old\n");
    EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{});
}

TEST_F(JoinEndToEnd, JoinEndedBySignalRemovesItsTemporary) {
    // ThreadSanitizer runs a handler only at the next call it intercepts, and the join waits
    // in a read inside the C library, which is none: the signal would wait for ever.
    if (QUARVEL_TEST_UNDER_TSAN) GTEST_SKIP() << "ThreadSanitizer holds the signal back";
    // The listing comes through a FIFO that stays open, so the join waits for more after its
    // first record; once its temporary exists it is stopped.
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    write_bytes(file("out"), "old\n");
    write_bytes(file("stop.sh"),
                "cd " + quoted(dir_.string()) + "\n" + join + " fifo out 2>stderr &\n" +
                "pid=$!\n"
                "exec 3>fifo\n"
                "printf '2001:new\\n' >&3\n"
                "seen=no\n"
                "for i in $(seq 100); do\n"
                "    ls -A | grep -q '^.quarvel-join-' && { seen=yes; break; }\n"
                "    sleep 0.05\n"
                "done\n"
                "kill -TERM $pid\n"
                "wait $pid\n"
                "echo $seen $? >status\n"
                "exec 3>&-\n");
    ASSERT_EQ(run("bash " + path("stop.sh")), 0);
    EXPECT_EQ(read_bytes(file("status")), "yes 143\n");  // ended by SIGTERM, as asked
    EXPECT_EQ(read_bytes(file("out")), "old\n");
    EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{});
}

TEST_F(JoinEndToEnd, ReplacedFileKeepsModeAndOwnerAndHardLinksKeepTheOldBytes) {
    write_bytes(file("in.lst"), "2001:new\n");
    write_bytes(file("out"), "old\n");
    ASSERT_EQ(chmod(file("out").c_str(), 0600), 0);
    // Run as root, the owner can be given too: the old file's is one nobody else has.
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(chown(file("out").c_str(), 4242, 4343), 0);
    }
    fs::create_hard_link(file("out"), file("other-name"));

    EXPECT_EQ(join_with(path("in.lst") + " " + path("out")), 0);
    EXPECT_EQ(read_bytes(file("out")), "new\n");
    struct stat st {};
    ASSERT_EQ(stat(file("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    if (as_root) {
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
    }
    EXPECT_EQ(read_bytes(file("other-name")), "old\n");
    EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{});
}

TEST_F(JoinEndToEnd, DevicesAndFifosAreWrittenNotReplaced) {
    write_bytes(file("in.lst"), "2001:x\n");
    EXPECT_EQ(join_with(path("in.lst") + " /dev/null"), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(run("cat " + path("fifo") + " > " + path("from-fifo") + " & " + join + " " + path("in.lst") +
                  " " + path("fifo") + "; wait"),
              0);
    EXPECT_TRUE(fs::is_fifo(file("fifo")));
    EXPECT_EQ(read_bytes(file("from-fifo")), "x\n");
}

}  // namespace
