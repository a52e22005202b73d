// Faults on a real POSIX disk that need the system's own means: a small
// tmpfs for a full disk, and a folder made unreadable during the run, which
// only stops a process that is not root (as root the test runs its body as
// the user nobody, in a child process).

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/real_faults.h"
#include "tests/temp_tree_platform.h"

namespace ostrivel::testing {

std::unique_ptr<SmallDisk> SmallDisk::Mount(const Text& folder) {
  const std::string path = Utf8(folder);
  if (geteuid() != 0 || mkdir(path.c_str(), 0755) != 0) return nullptr;
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0) {
    rmdir(path.c_str());
    return nullptr;
  }
  return std::unique_ptr<SmallDisk>(new SmallDisk(folder));
}

SmallDisk::~SmallDisk() {
  const std::string path = Utf8(folder_);
  umount2(path.c_str(), MNT_DETACH);
  rmdir(path.c_str());
}

namespace {

// A child process's failures, on its standard error, which the death test shows.
void ReportFailures() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                   part.line_number(), part.summary());
    }
  }
}

// As root nothing is unreadable: the body runs as nobody in a child process,
// whose exit status carries its failures back.
template <typename Body>
void Unprivileged(Body body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  EXPECT_EXIT(
      {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) std::_Exit(2);
        body();
        ReportFailures();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A folder that was catalogued becomes unreadable before its record: the
// record keeps its time (the folder itself can still be looked at) and falls
// back to no files and no subdirectories; the folder below it, catalogued too,
// can no longer be looked at at all. Everything else is listed.
TEST(RealFaults, FolderMadeUnreadableDuringTheRun) {
  Unprivileged([] {
    RealRun r;
    r.tree.File(u"src/a/1.txt", 4);
    r.tree.File(u"src/secret/s.txt", 100);
    r.tree.File(u"src/secret/inner/t.txt", 100);
    r.tree.File(u"src/z/z.txt", 6);
    const Text secret = r.tree.Path(u"src/secret");
    bool locked = false;
    r.ui.onPump = [&] {
      if (!locked) locked = chmod(Utf8(secret).c_str(), 0) == 0;
    };
    const std::optional<Text> error = r.Run();
    chmod(Utf8(secret).c_str(), 0700);  // so that the tree can be removed
    ASSERT_EQ(error, std::nullopt) << Utf8(*error);
    ASSERT_TRUE(locked);
    EXPECT_EQ(r.run->LastOutcome(), ListingOutcome::PageWritten);
    const std::vector<ParsedRecord> records = r.Records();
    ASSERT_EQ(r.run->DirList.Count(), 5);

    const int32_t s = r.IndexOf(secret);
    ASSERT_GE(s, 0);
    EXPECT_TRUE(records[s].hasTime);
    EXPECT_TRUE(records[s].files.empty());
    EXPECT_TRUE(records[s].indices.empty());
    EXPECT_TRUE(r.run->RecordLines[s].ends_with(u"\",0,\"\"])")) << Utf8(r.run->RecordLines[s]);
    const int32_t inner = r.IndexOf(r.tree.Path(u"src/secret/inner"));
    ASSERT_GE(inner, 0);
    // Its attributes cannot be read once the path checks have passed: time 0.0.
    EXPECT_EQ(r.run->RecordLines[inner], u"D.p([\"" +
                                             RealRun::Shown(r.tree.Path(u"src/secret/inner")) +
                                             u"*0*1899/12/30 0:00:00\",0,\"\"])");
    EXPECT_EQ(r.run->FileCount, 2);
    EXPECT_EQ(r.run->TotalSize, 10);
  });
}

// Unreadable from the start: catalogued by its parent's search, nothing below.
TEST(RealFaults, FolderUnreadableFromTheStart) {
  Unprivileged([] {
    RealRun r;
    r.tree.File(u"src/locked/inside/x.txt", 1);
    r.tree.File(u"src/open.txt", 2);
    const Text locked = r.tree.Path(u"src/locked");
    ASSERT_EQ(chmod(Utf8(locked).c_str(), 0), 0);
    const std::optional<Text> error = r.Run();
    chmod(Utf8(locked).c_str(), 0700);
    ASSERT_EQ(error, std::nullopt);
    r.Records();
    EXPECT_EQ(r.run->DirList.Lines(), (std::vector<Text>{r.tree.Path(u"src"), locked}));
    const int32_t k = r.IndexOf(locked);
    ASSERT_GE(k, 0);
    EXPECT_TRUE(r.run->RecordLines[k].ends_with(u"\",0,\"\"])")) << Utf8(r.run->RecordLines[k]);
    EXPECT_EQ(r.run->FileCount, 1);
  });
}

// A folder the system refuses to read is named, with the system's reason, in
// what the walk reports to the user interface.
TEST(RealFaults, UnreadableFolderIsReported) {
  Unprivileged([] {
    RealRun r;
    r.tree.File(u"src/locked/x.txt", 1);
    r.tree.File(u"src/open/y.txt", 2);
    const Text locked = r.tree.Path(u"src/locked");
    ASSERT_EQ(chmod(Utf8(locked).c_str(), 0), 0);
    const std::optional<Text> error = r.Run();
    chmod(Utf8(locked).c_str(), 0700);
    ASSERT_EQ(error, std::nullopt);
    ASSERT_EQ(r.ui.walks.size(), 1u);
    const WalkReport& walk = r.ui.walks[0];
    EXPECT_EQ(walk.rootProblem, RootProblem::None);
    EXPECT_EQ(walk.unreadable, 1);
    ASSERT_EQ(walk.firstUnreadable.size(), 1u);
    EXPECT_EQ(walk.firstUnreadable[0].first, locked);
    EXPECT_EQ(walk.firstUnreadable[0].second, u"Permission denied");
    EXPECT_EQ(walk.leftOut, 0);
    EXPECT_EQ(walk.tooDeep, 0);
  });
}

// Every name a POSIX folder can hold is listed, with everything below it, and
// the record block still parses: the characters that would end a quoted text,
// break a line or turn into "/" are written as references, and the page
// decodes them back to the very names. A name that is not UTF-8 is looked up
// again by its own bytes.
TEST(RealNames, EveryPosixNameIsListed) {
  RealRun r;
  const struct {
    Text name;
    uint64_t size;
  } files[] = {
      {u"say \"hi\".txt", 1},        {u"a|b.txt", 2},     {u"x<y>.txt", 4},
      {u"new\nline.txt", 8},         {u"normal.txt", 16}, {u"cafe\\u0301", 32},
      {u"caf\xdce9-latin1.txt", 64},  // the byte E9 alone: not UTF-8
      {u"tab\tand\x7f.txt", 128},    {u"amp&amp;", 256},
  };
  for (const auto& f : files) r.tree.File(u"src/" + f.name, f.size);
  r.tree.File(u"src/dir \"q\"/inside.txt", 512);
  r.tree.File(u"src/back\\slash/deeper/*?.txt", 1024);
  ASSERT_EQ(r.Run(), std::nullopt);
  ASSERT_EQ(r.run->LastOutcome(), ListingOutcome::PageWritten);
  const std::vector<ParsedRecord> records = r.Records();  // each parses: no quote, "\" or break
  EXPECT_EQ(r.run->DirList.Count(), 4);
  EXPECT_EQ(r.run->FileCount, 11);
  EXPECT_EQ(r.run->TotalSize, 2047);

  const int32_t root = r.IndexOf(r.tree.Path(u"src"));
  ASSERT_EQ(root, 0);
  std::vector<Text> shown;
  for (const ParsedFile& file : records[root].files) shown.push_back(DecodeReferences(file.name));
  std::vector<Text> want;
  for (const auto& f : files) want.push_back(f.name);
  std::sort(shown.begin(), shown.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(shown, want);
  ASSERT_EQ(records[root].indices.size(), 2u);

  const int32_t quoted = r.IndexOf(r.tree.Path(u"src/dir \"q\""));
  ASSERT_GE(quoted, 0);
  EXPECT_EQ(DecodeReferences(records[quoted].path), r.tree.Path(u"src/dir \"q\""));
  ASSERT_EQ(records[quoted].files.size(), 1u);
  EXPECT_EQ(records[quoted].files[0].size, 512);
  const int32_t deeper = r.IndexOf(r.tree.Path(u"src/back\\slash/deeper"));
  ASSERT_GE(deeper, 0);
  // The "\" of the name survives the block's conversion of "\" into "/".
  EXPECT_EQ(DecodeReferences(records[deeper].path), r.tree.Path(u"src/back\\slash/deeper"));
  ASSERT_EQ(records[deeper].files.size(), 1u);
  EXPECT_EQ(records[deeper].files[0].name, u"*?.txt");

  // The record block reaches the page whole, one line per record; the page,
  // being UTF-8, shows the byte that was not UTF-8 as U+FFFD.
  std::ifstream page(NativePath(r.run->PagePath()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  for (int32_t k = 0; k < r.run->RecordLines.Count(); ++k) {
    Text line = r.run->RecordLines[k];
    std::replace(line.begin(), line.end(), u'\xdce9', u'\xfffd');
    EXPECT_NE(bytes.find(Utf8(line) + "\r\n"), std::string::npos) << k;
  }
  EXPECT_NE(bytes.find("cafe&#92;u0301*32*"), std::string::npos);
  EXPECT_NE(bytes.find("new&#10;line.txt*8*"), std::string::npos);
  EXPECT_NE(bytes.find("caf\xef\xbf\xbd-latin1.txt*64*"), std::string::npos);
}

// Each physical folder's contents are listed once: a link to a sibling (as
// /usr/local/cuda -> cuda-13.0), to its own folder (/usr/bin/X11 -> .) or to
// an ancestor is listed with a record of its own but not entered; a link out
// of the tree is entered once, however many links lead there.
TEST(RealLinks, EachFolderListedOnce) {
  RealRun r;
  r.tree.File(u"src/local/cuda-13.0/lib/libcudart.so", 700);
  r.tree.File(u"src/local/cuda-13.0/bin/nvcc", 70);
  r.tree.File(u"src/local/notes.txt", 7);
  r.tree.File(u"src/bin/ls", 1000);
  r.tree.File(u"outside/shared/data.bin", 50000);
  r.tree.File(u"outside/shared/deeper/more.bin", 5000);
  r.tree.File(u"outside/other.bin", 99);
  if (!r.tree.Link(u"src/local/cuda", u"cuda-13.0", true) ||
      !r.tree.Link(u"src/bin/X11", u".", true) || !r.tree.Link(u"src/bin/up", u"../..", true) ||
      !r.tree.Link(u"src/bin/lib", u"../local/cuda-13.0/lib", true) ||
      !r.tree.Link(u"src/ext", r.tree.Path(u"outside/shared"), true) ||
      !r.tree.Link(u"src/local/ext-again", u"../../outside/shared", true) ||
      !r.tree.Link(u"src/local/ext-deeper", u"../../outside/shared/deeper", true) ||
      !r.tree.Link(u"outside/shared/back", r.tree.Path(u"src/local"), true) ||
      !r.tree.Link(u"outside/shared/parent", u"..", true)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "two threads" : "one thread");
    ASSERT_EQ(r.Run(helper), std::nullopt);
    const std::vector<ParsedRecord> records = r.Records();
    const auto relative = [&](const Text& path) {
      return Utf8(path.substr(r.tree.Path(u"src").size()));
    };
    std::map<std::string, const ParsedRecord*> byPath;
    for (int32_t k = 0; k < r.run->DirList.Count(); ++k) {
      byPath[relative(r.run->DirList[k])] = &records[k];
    }
    std::vector<std::string> catalogue;
    for (const auto& [path, record] : byPath) catalogue.push_back(path);
    EXPECT_EQ(catalogue, (std::vector<std::string>{
                             "", "/bin", "/bin/X11", "/bin/lib", "/bin/up", "/ext", "/ext/back",
                             "/ext/deeper", "/ext/parent", "/local", "/local/cuda",
                             "/local/cuda-13.0", "/local/cuda-13.0/bin", "/local/cuda-13.0/lib",
                             "/local/ext-again", "/local/ext-deeper"}));
    // The links not entered: a record with their time, no files, no subfolders.
    for (const char* link : {"/bin/X11", "/bin/lib", "/bin/up", "/ext/back", "/ext/parent",
                             "/local/cuda", "/local/ext-again", "/local/ext-deeper"}) {
      SCOPED_TRACE(link);
      ASSERT_EQ(byPath.count(link), 1u);
      EXPECT_TRUE(byPath[link]->hasTime);
      EXPECT_TRUE(byPath[link]->files.empty());
      EXPECT_TRUE(byPath[link]->indices.empty());
    }
    // The link out of the tree lists its folder's contents, once.
    EXPECT_EQ(byPath["/ext"]->files.size(), 1u);
    EXPECT_EQ(byPath["/ext/deeper"]->files.size(), 1u);
    EXPECT_EQ(byPath["/ext"]->indices.size(), 3u);
    EXPECT_EQ(r.run->FileCount, 6);
    EXPECT_EQ(r.run->TotalSize, 700 + 70 + 7 + 1000 + 50000 + 5000);
  }
}

// Twenty levels, each holding two links to the next: no loop, yet walked
// through every link it is 2^20 paths. Listed once, it is one record per
// folder and one per link.
TEST(RealLinks, TwoLinksToTheNextLevelTwentyTimes) {
  RealRun r;
  constexpr int kLevels = 20;
  for (int level = 0; level <= kLevels; ++level) {
    const Text folder = u"src/l" + Decimal(level);
    r.tree.File(folder + u"/f.txt", static_cast<uint64_t>(level + 1));
    if (level == kLevels) break;
    const Text next = u"../l" + Decimal(level + 1);
    if (!r.tree.Link(folder + u"/a", next, true) || !r.tree.Link(folder + u"/b", next, true)) {
      GTEST_SKIP() << "no symbolic links here";
    }
  }
  ASSERT_EQ(r.Run(true), std::nullopt);
  r.Records();
  EXPECT_EQ(r.run->DirList.Count(), 1 + (kLevels + 1) + 2 * kLevels);
  EXPECT_EQ(r.run->FileCount, kLevels + 1);
  EXPECT_EQ(r.run->TotalSize, (kLevels + 1) * (kLevels + 2) / 2);
}

}  // namespace
}  // namespace ostrivel::testing
