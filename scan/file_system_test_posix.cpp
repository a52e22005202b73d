// The POSIX back end gives back every descriptor it opens: a file system
// that goes, and a whole run, leave the process's descriptors as they were.

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "page/date_time.h"
#include "page/text_file.h"
#include "scan/file_queries.h"
#include "scan/file_system.h"
#include "scan/listing_run.h"
#include "tests/listing_fakes.h"
#include "tests/temp_tree.h"

namespace ostrivel {
namespace {

using testing::TempTree;

// The descriptors the process holds now (the count's own one included, the
// same each time).
int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

void BuildSmallTree(TempTree& tree) {
  for (const char16_t* d : {u"data/a/deep/deeper", u"data/b", u"data/c d"}) tree.Dir(d);
  for (const char16_t* f : {u"data/x.txt", u"data/a/y.txt", u"data/a/deep/z", u"data/c d/w"}) {
    tree.File(f, 7);
  }
}

TEST(PosixDescriptors, FileSystemsThatGoCloseWhatTheyOpened) {
  TempTree tree;
  BuildSmallTree(tree);
  const Text data = tree.Path(u"data");
  const Text file = tree.Path(u"data/x.txt");
  const int before = OpenDescriptors();
  ASSERT_GT(before, 0);
  // Each way a file system can be left holding a descriptor when it goes: a
  // folder searched (its descriptor kept for the lookups that follow), a file
  // looked up in it, a directory checked (opened for the search to come),
  // and a search still open.
  for (int k = 0; k < 100; ++k) {
    std::unique_ptr<FileSystem> fs = NewSystemFileSystem();
    FileQueries queries(*fs);
    EXPECT_EQ(queries.ListFiles(data).size(), 1u);
    FileEntry entry;
    EXPECT_TRUE(queries.LookUpFile(file, entry));
    EXPECT_EQ(queries.ListSubdirectories(data).size(), 3u);
    EXPECT_GT(queries.DirectoryWriteTime(data), 0.0);
    uint32_t attributes = 0, error = 0;
    EXPECT_TRUE(fs->GetAttributes(tree.Path(u"data/a"), attributes, error));
    SearchEntry first;
    std::unique_ptr<DirectorySearch> search = fs->SearchFolder(data + u"/*", first, error);
    ASSERT_NE(search, nullptr);
    // The search may not outlive its file system.
    search.reset();
    EXPECT_TRUE(fs->GetAttributes(data, attributes, error));
  }
  EXPECT_EQ(OpenDescriptors(), before);
  // Made and dropped with nothing asked of them.
  for (int k = 0; k < 100; ++k) NewSystemFileSystem();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(PosixDescriptors, RunsWithAHelperThreadLeaveNoDescriptorOpen) {
  TempTree tree;
  // Enough folders for both threads to build records.
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 5; ++b) {
      const std::u16string folder =
          u"src/f" + std::u16string(1, u'0' + a) + u"/g" + std::u16string(1, u'0' + b);
      tree.Dir(folder);
      tree.File(folder + u"/one.txt", 3);
      tree.File(folder + u"/two", 0);
    }
  }
  tree.Dir(u"out");
  tree.Dir(u"app");
  const std::string page = "\xEF\xBB\xBF[NUM FILES] [NUM DIRS]\n[DIR DATA]";
  std::ofstream(Utf8(tree.Path(u"app/template.html")), std::ios::binary) << page;

  testing::PlainCollation collation;
  testing::PlainCollation helperCollation;
  testing::ScriptedClock clock;
  testing::TableLocaleSource locale;
  testing::SetPlainDateFormats(locale);
  RegionalSettings regional(locale);
  auto runOnce = [&](FileSystem& fs) {
    // A helper file system for each run, as the command line makes one.
    const std::unique_ptr<FileSystem> helperFs = NewSystemFileSystem();
    const RecordHelper helper{*helperFs, helperCollation};
    ListingRun run(ListingServices{fs, collation, SystemTextFiles(), clock, regional, &helper},
                   tree.Path(u"app") + u"/");
    testing::RecordingUi ui;
    ui.source = tree.Path(u"src");
    ui.chosen = tree.Path(u"out");
    run.BuildListing(ui);
    EXPECT_EQ(run.LastOutcome(), ListingOutcome::PageWritten);
    EXPECT_EQ(run.DirList.Count(), 37);
    EXPECT_EQ(run.FileCount, 60);
  };

  // A file system that lives across runs, as the process's own does: what it
  // may keep from one run to the next is there after the first.
  const std::unique_ptr<FileSystem> lasting = NewSystemFileSystem();
  runOnce(*lasting);
  const int before = OpenDescriptors();
  for (int k = 0; k < 30; ++k) runOnce(*lasting);
  EXPECT_EQ(OpenDescriptors(), before);
  // And one for each run.
  for (int k = 0; k < 30; ++k) runOnce(*NewSystemFileSystem());
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace ostrivel
