/*
 * Tests drive a ListingRun against fake file system, text files, clock and locale, and a recording
 * user interface, then check the page bytes, the shared state the run leaves, the completion
 * message and each user interface call. The fixture builds a small tree under C:\Data and a
 * template whose fields spell out title, root, counts, size and records. Each test then adjusts
 * the fakes and calls BuildListing. The scripted clock supplies the run's start and end ticks,
 * from which the message's seconds come.
 */
#include "scan/listing_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "page/date_time.h"
#include "tests/fake_file_system.h"
#include "tests/fake_text_files.h"
#include "tests/listing_fakes.h"

namespace ostrivel {
namespace {

using testing::FakeFileSystem;
using testing::FakeOp;
using testing::FileTimeOf;

const Text kAppDir = u"C:\\App\\";
const Text kPage = u"D:\\Out\\181208093000.html";
// The template starts with the UTF-8 byte order mark; in the written page its "\n" line breaks
// come out as "\r\n", as kDataPage shows.
const std::string kFields =
    "\xEF\xBB\xBF"
    "TITLE=[TITLE]\nROOT=[SOURCE ROOT]\nFILES=[NUM FILES]\nDIRS=[NUM DIRS]\nSIZE=[TOT SIZE]\n"
    "[DIR DATA]";

class ListingRunTest : public ::testing::Test {
 protected:
  ListingRunTest() {
    SetPlainDateFormats(locale);
    regional = std::make_unique<RegionalSettings>(locale);
    run = std::make_unique<ListingRun>(ListingServices{fs, collation, files, clock, *regional},
                                       kAppDir);
    PutTemplate(kFields);
    // C:\Data: a file and two folders, one with a file of its own.
    const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
    fs.AddDirectory(u"C:\\Data", t);
    // B is added before A, yet the catalogue lists A first, so A gets index 1, B index 2, and the
    // root's record ends with "1*2".
    fs.AddDirectory(u"C:\\Data\\B", t);
    fs.AddDirectory(u"C:\\Data\\A", t);
    fs.AddFile(u"C:\\Data\\x.txt", 10, t);
    fs.AddFile(u"C:\\Data\\A\\y.txt", 5, t);
    ui.source = u"C:\\Data";
    // The forward slash here is turned into a backslash in PagePath.
    ui.chosen = u"D:/Out";
  }

  void PutTemplate(const std::string& bytes) {
    files.files[kAppDir + u"template.html"] = bytes;
    // The file system fake must hold the template for the run to find it; its bytes come from the
    // text files fake.
    fs.AddFile(kAppDir + u"template.html", bytes.size());
  }
  // operator[] inserts an empty entry for a missing path, so checks that no page was written use
  // contains instead.
  std::string Page(const Text& path = kPage) { return files.files[path]; }

  FakeFileSystem fs{PathStyle::Windows};
  testing::PlainCollation collation;
  testing::FakeTextFiles files;
  testing::ScriptedClock clock;
  testing::TableLocaleSource locale;
  std::unique_ptr<RegionalSettings> regional;
  std::unique_ptr<ListingRun> run;
  testing::RecordingUi ui;
};

// Each record is D.p with the folder's "path*0*time", then "name*size*time" per file and the size
// sum, then the subfolder indices joined by "*". B has no files, so ",0" stands for both entries
// and sum. SIZE is 10 + 5. Every backslash became a slash.
const std::string kDataPage =
    "\xEF\xBB\xBF"
    "TITLE=Title\r\nROOT=C:/Data\r\nFILES=2\r\nDIRS=3\r\nSIZE=15\r\n"
    "D.p([\"C:/Data*0*2018/12/8 9:30:00\",\"x.txt*10*2018/12/8 9:30:00\",10,\"1*2\"])\r\n"
    "D.p([\"C:/Data/A*0*2018/12/8 9:30:00\",\"y.txt*5*2018/12/8 9:30:00\",5,\"\"])\r\n"
    "D.p([\"C:/Data/B*0*2018/12/8 9:30:00\",0,\"\"])\r\n"
    "\r\n";

TEST_F(ListingRunTest, WholeRun) {
  // 3500 - 1000 = 2500 ms, shown as 2 seconds: the fraction is dropped.
  clock.ticks = {1000, 3500};
  run->BuildListing(ui);

  ASSERT_EQ(ui.choices.size(), 1u);
  EXPECT_EQ(ui.choices[0].prompt, u"请选择快照文件保存的路径");
  EXPECT_EQ(ui.choices[0].initialFolder, kAppDir);
  // The chosen folder's "/" became "\" in the page path.
  EXPECT_EQ(run->PagePath(), kPage);
  EXPECT_EQ(run->LastOutcome(), ListingOutcome::PageWritten);
  EXPECT_EQ(Page(), kDataPage);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].first, u"总耗时2秒");
  EXPECT_EQ(ui.messages[0].second, u"操作完成");

  // The shared state keeps the run's results.
  EXPECT_EQ(run->SourceRoot, u"C:/Data");
  EXPECT_EQ(run->DirList.Count(), 3);
  EXPECT_EQ(run->RecordLines.Count(), 3);
  EXPECT_EQ(run->FileCount, 2);
  EXPECT_EQ(run->TotalSize, 15);
  EXPECT_FALSE(run->InProgress());

  // A pump after every file (2), subdirectory lookup (2) and record (3); progress
  // once the catalogue stands and after every record.
  EXPECT_EQ(ui.pumps, 7);
  // One report once the catalogue stands, with no directory done, then one after each of the three
  // records.
  ASSERT_EQ(ui.progress.size(), 4u);
  EXPECT_EQ(ui.progress[0].directoriesDone, 0);
  EXPECT_EQ(ui.progress[3].directoriesDone, 3);
  EXPECT_EQ(ui.progress[3].directoryCount, 3);
  EXPECT_EQ(ui.progress[3].filesSoFar, 2);
}

TEST_F(ListingRunTest, ElapsedSecondsFromTheUnsigned32BitTickDifference) {
  struct Row {
    uint32_t start, end;
    const char16_t* want;
  };
  // 999 ms gives 0 seconds and 1000 ms gives 1. From 0xFFFFFFFF to 0 the unsigned difference is 1
  // ms. From 0 to 0xFFFFFFFF it is 4294967295 ms, so 4294967 seconds.
  const Row rows[] = {
      {5000, 5999, u"总耗时0秒"},
      {5000, 6000, u"总耗时1秒"},
      {0xFFFFF000u, 0x000005DCu, u"总耗时5秒"},  // wrapped: 4096 + 1500 ms
      {0xFFFFFFFFu, 0x00000000u, u"总耗时0秒"},
      {0, 0xFFFFFFFFu, u"总耗时4294967秒"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.want));
    clock.ticks = {row.start, row.end};
    // Cleared so that each row's run must add exactly one message.
    ui.messages.clear();
    run->BuildListing(ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first, row.want);
  }
}

TEST_F(ListingRunTest, CancelledChoiceLeavesThePreviousRun) {
  run->BuildListing(ui);
  const std::vector<Text> records = run->RecordLines.Lines();
  // Erased so that a page found later can only come from the cancelled run.
  files.files.erase(kPage);
  ui.messages.clear();
  ui.accept = false;
  // A new source, so that an overwritten SourceRoot would show.
  ui.source = u"C:\\Other";
  run->BuildListing(ui);
  EXPECT_EQ(run->LastOutcome(), ListingOutcome::Cancelled);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(files.files.contains(kPage));
  EXPECT_EQ(run->SourceRoot, u"C:/Data");
  EXPECT_EQ(run->RecordLines.Lines(), records);
  EXPECT_EQ(run->FileCount, 2);
  EXPECT_EQ(run->TotalSize, 15);
}

TEST_F(ListingRunTest, SecondRunWhileOneIsInProgressIsRefused) {
  int nested = 0;
  ui.onPump = [&] {
    // Only the first pump tries a nested run; the count keeps going for every later pump.
    if (nested++ == 0) {
      EXPECT_TRUE(run->InProgress());
      ui.source = u"C:\\Data\\A";  // what a second run would take
      run->BuildListing(ui);
    }
  };
  run->BuildListing(ui);
  // Seven pumps, as in WholeRun: the refused call added none of its own.
  EXPECT_EQ(nested, 7);
  EXPECT_EQ(ui.choices.size(), 1u) << "the second run never started";
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(Page(), kDataPage) << "the run in progress is undisturbed";
  EXPECT_FALSE(run->InProgress());

  // Refused only while one runs: the next one is welcome.
  ui.onPump = nullptr;
  run->BuildListing(ui);
  EXPECT_EQ(ui.choices.size(), 2u);
  // C:\Data\A has no subfolders, so its catalogue holds only the root.
  EXPECT_EQ(run->DirList.Count(), 1);
  EXPECT_EQ(run->SourceRoot, u"C:/Data/A");
}

TEST_F(ListingRunTest, EmptyAndMissingSourceRootsGiveOneRecord) {
  struct Row {
    Text source;
    std::string want;
  };
  const Row rows[] = {
      {u"", "D.p([\"*0*-\",0,\"\"])\r\n"},
      {u"C:\\Nowhere", "D.p([\"C:/Nowhere*0*-\",0,\"\"])\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.source));
    ui.source = row.source;
    run->BuildListing(ui);
    EXPECT_EQ(run->LastOutcome(), ListingOutcome::PageWritten);
    const std::string page = Page();
    // The search includes the "\r\n" line that follows the records.
    EXPECT_NE(page.find("FILES=0\r\nDIRS=1\r\nSIZE=0\r\n" + row.want + "\r\n"), std::string::npos)
        << page;
  }
}

// A link back up and one to a sibling get records of their own without
// files or subfolders; a link out of the tree lists its folder once. What
// the walk could not see reaches the user interface once the catalogue is
// complete, the window's as a call it may ignore.
TEST_F(ListingRunTest, LinksAndWhatTheWalkCouldNotSee) {
  const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
  // A link back up to the root and a link to the sibling A are listed but not entered, so their
  // records have no files.
  fs.AddLink(u"C:\\Data\\A\\up", u"C:\\Data", t);
  fs.AddLink(u"C:\\Data\\C", u"C:\\Data\\A", t);
  fs.AddFile(u"E:\\Ext\\z.bin", 100, t);
  // Both links lead to E:\Ext: the first is entered and counts z.bin, the second is listed without
  // contents. FileCount 3 is 2 + 1 and TotalSize 115 is 15 + 100.
  fs.AddLink(u"C:\\Data\\Ext", u"E:\\Ext", t);
  fs.AddLink(u"C:\\Data\\Ext2", u"E:\\Ext", t);
  // A folder that denies search stays in the catalogue and is reported as unreadable with the
  // fake's error text.
  fs.AddDirectory(u"C:\\Data\\B\\locked", t).denySearch = true;
  // The names with "|" and a quote are left out of the catalogue and reported as such.
  fs.AddDirectory(u"C:\\Data\\B\\bad|name");
  fs.AddFile(u"C:\\Data\\B\\quote\"d.txt", 7);
  run->BuildListing(ui);
  ASSERT_EQ(run->LastOutcome(), ListingOutcome::PageWritten);
  EXPECT_EQ(run->DirList.Lines(),
            (std::vector<Text>{u"C:\\Data", u"C:\\Data\\A", u"C:\\Data\\A\\up", u"C:\\Data\\B",
                               u"C:\\Data\\B\\locked", u"C:\\Data\\C", u"C:\\Data\\Ext",
                               u"C:\\Data\\Ext2"}));
  // The time part every entry here shares, up to its closing quote.
  const Text time = u"*0*2018/12/8 9:30:00\"";
  EXPECT_EQ(run->RecordLines[2], u"D.p([\"C:/Data/A/up" + time + u",0,\"\"])");
  EXPECT_EQ(run->RecordLines[5], u"D.p([\"C:/Data/C" + time + u",0,\"\"])");
  EXPECT_EQ(run->RecordLines[6],
            u"D.p([\"C:/Data/Ext" + time + u",\"z.bin*100*2018/12/8 9:30:00\",100,\"\"])");
  EXPECT_EQ(run->RecordLines[7], u"D.p([\"C:/Data/Ext2" + time + u",0,\"\"])");
  EXPECT_EQ(run->FileCount, 3);
  EXPECT_EQ(run->TotalSize, 115);

  ASSERT_EQ(ui.walks.size(), 1u);
  const WalkReport& walk = ui.walks[0];
  EXPECT_EQ(walk.rootProblem, RootProblem::None);
  EXPECT_EQ(walk.unreadable, 1);
  ASSERT_EQ(walk.firstUnreadable.size(), 1u);
  EXPECT_EQ(walk.firstUnreadable[0].first, u"C:\\Data\\B\\locked");
  EXPECT_EQ(walk.firstUnreadable[0].second, u"Fake error 5");
  EXPECT_EQ(walk.leftOut, 2);
  EXPECT_EQ(walk.firstLeftOut,
            (std::vector<Text>{u"C:\\Data\\B\\bad|name", u"C:\\Data\\B\\quote\"d.txt"}));
  EXPECT_EQ(walk.tooDeep, 0);

  // The source root's own trouble, and only the first few paths of many.
  for (int i = 0; i < 7; ++i) fs.AddDirectory(u"C:\\Many\\d" + Decimal(i)).denySearch = true;
  fs.AddFile(u"C:\\File.txt", 1);
  const struct {
    Text source;
    RootProblem problem;
  } rows[] = {
      {u"C:\\Nowhere", RootProblem::NotFound},
      {u"C:\\File.txt", RootProblem::NotAFolder},
      {u"C:\\a|b", RootProblem::Unusable},
      {u"C:\\Many", RootProblem::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(row.source));
    ui.walks.clear();
    ui.source = row.source;
    run->BuildListing(ui);
    ASSERT_EQ(ui.walks.size(), 1u);
    EXPECT_EQ(ui.walks[0].rootProblem, row.problem);
    // A problem with the root itself leaves nothing else read, so nothing unreadable is counted.
    EXPECT_EQ(ui.walks[0].unreadable, row.problem == RootProblem::None ? 7 : 0);
    EXPECT_LE(ui.walks[0].firstUnreadable.size(), kReportedPaths);
  }
}

// Folders whose search path the platform refuses for its length are counted
// apart from the unreadable ones.
TEST_F(ListingRunTest, FoldersTooDeepToSearch) {
  Text deep = u"C:\\Data\\B";
  while (deep.size() < 300) deep += u"\\level";
  fs.AddDirectory(deep);
  run->BuildListing(ui);
  ASSERT_EQ(ui.walks.size(), 1u);
  EXPECT_EQ(ui.walks[0].unreadable, 0);
  EXPECT_EQ(ui.walks[0].tooDeep, 1);
  ASSERT_EQ(ui.walks[0].firstTooDeep.size(), 1u);
  // The reported path is the long one, at least 258 characters.
  EXPECT_GE(ui.walks[0].firstTooDeep[0].size(), 258u);
}

// A run that wrote no page does not end with the completion message: it ends
// with a failure that names the template looked for.
TEST_F(ListingRunTest, MissingTemplateEndsTheRunWithAFailure) {
  // Removed from the file system fake only; the text files fake still holds its bytes, so the
  // missing file is found through the file system.
  fs.Remove(kAppDir + u"template.html");
  try {
    run->BuildListing(ui);
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), u"Cannot find template file \"C:\\App\\template.html\".");
  }
  EXPECT_EQ(run->LastOutcome(), ListingOutcome::TemplateMissing);
  EXPECT_TRUE(run->PagePath().empty());
  EXPECT_FALSE(files.files.contains(kPage));
  EXPECT_TRUE(ui.messages.empty()) << "no completion message";
  EXPECT_FALSE(run->InProgress());
  // The records are still built and kept when the template is missing.
  EXPECT_EQ(run->RecordLines.Count(), 3);
}

TEST_F(ListingRunTest, TemplateElsewhere) {
  const Text other = u"E:\\t\\fields.html";
  // [APP NAME] becomes the application name, as the check below expects.
  files.files[other] = "\xEF\xBB\xBF[APP NAME] [DIR DATA]";
  fs.AddFile(other, 1);
  run->SetTemplatePath(other);
  EXPECT_EQ(run->TemplatePath(), other);
  run->BuildListing(ui);
  EXPECT_TRUE(Page().starts_with("\xEF\xBB\xBFOstrivel D.p([\"C:/Data*0*"));
}

TEST_F(ListingRunTest, PageThatCannotBeCreatedEndsTheRun) {
  // Access denied on creation; the failure ends with "Error 5".
  files.createErrors[kPage] = kErrorAccessDenied;
  try {
    run->BuildListing(ui);
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"D:\\Out\\181208093000.html\". Error 5");
  }
  EXPECT_EQ(run->LastOutcome(), ListingOutcome::PageFailed);
  EXPECT_TRUE(ui.messages.empty()) << "no completion message";
  EXPECT_FALSE(run->InProgress());
  // A failed page leaves the records and counters of the run.
  EXPECT_EQ(run->RecordLines.Count(), 3) << "the results stay";
  EXPECT_EQ(run->FileCount, 2);
}

TEST_F(ListingRunTest, PosixKeepsTheOutputFolderAsChosen) {
  FakeFileSystem posix(PathStyle::Posix);
  posix.AddFile(u"/app/template.html", 1);
  posix.AddDirectory(u"/data");
  // The key under which the text files fake finds this template.
  files.files[u"C:\\work\\/app/template.html"] = "\xEF\xBB\xBF[SOURCE ROOT]";
  ListingRun posixRun({posix, collation, files, clock, *regional}, u"/app/");
  ui.source = u"/data";
  ui.chosen = u"/out/a\\b";
  posixRun.BuildListing(ui);
  // On POSIX the chosen folder keeps its backslash, and "/" joins the file name.
  EXPECT_EQ(posixRun.PagePath(), u"/out/a\\b/181208093000.html");
  EXPECT_EQ(posixRun.LastOutcome(), ListingOutcome::PageWritten);
}

// The same tree in both fakes: 60 folders on three levels, files among them,
// one folder that cannot be searched and one file that cannot be looked up,
// so that both threads meet records of every kind.
void BuildWideTree(FakeFileSystem& fs) {
  // The root, four top folders and 56 below them: 61 catalogue entries. Names count down while
  // times count up, so name order differs from creation order, and "&" exercises escaping.
  const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
  fs.AddDirectory(u"C:\\Wide", t);
  for (int a = 0; a < 4; ++a) {
    const Text top = u"C:\\Wide\\T" + Decimal(a);
    for (int b = 0; b < 14; ++b) {
      const Text mid = top + u"\\m & " + Decimal(13 - b);
      // FILETIME counts 100 ns units, so each step of 10000000 is one second.
      fs.AddDirectory(mid, t + static_cast<uint64_t>(b) * 10000000);
      // b % 4 gives each middle folder 0 to 3 files.
      for (int f = 0; f < b % 4; ++f) {
        fs.AddFile(mid + u"\\f" + Decimal(f) + u".txt", static_cast<uint64_t>(a * 100 + b + f), t);
      }
    }
  }
  // A size of 2^40 checks that sums go beyond 32 bits.
  fs.AddFile(u"C:\\Wide\\big.bin", 1ULL << 40, t);
  // One failed folder search and one failed file lookup, so both failure paths are met.
  fs.Fail(FakeOp::SearchFolder, u"C:\\Wide\\T1\\m & 3\\*");
  fs.Fail(FakeOp::FindEntry, u"C:\\Wide\\T2\\m & 6\\f1.txt");
}

TEST_F(ListingRunTest, AHelperThreadWritesTheSamePage) {
  BuildWideTree(fs);
  FakeFileSystem helperFs(PathStyle::Windows);
  BuildWideTree(helperFs);
  testing::PlainCollation helperCollation;
  const RecordHelper helper{helperFs, helperCollation};
  ui.source = u"C:\\Wide";

  run->BuildListing(ui);
  const std::string alone = Page();
  const int64_t fileCount = run->FileCount;
  const int64_t size = run->TotalSize;
  ASSERT_EQ(run->DirList.Count(), 61);

  // Twenty rounds, so that different interleavings of the two threads are tried.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    testing::RecordingUi twoUi;
    twoUi.source = ui.source;
    twoUi.chosen = ui.chosen;
    // A fresh run each round, given the helper with its own fakes holding the same tree.
    ListingRun two(ListingServices{fs, collation, files, clock, *regional, &helper}, kAppDir);
    two.BuildListing(twoUi);
    // The page must match byte for byte the one built on one thread.
    EXPECT_EQ(Page(), alone);
    EXPECT_EQ(two.FileCount, fileCount);
    EXPECT_EQ(two.TotalSize, size);
    ASSERT_FALSE(twoUi.progress.empty());
    int32_t last = 0;
    for (const ListingProgress& p : twoUi.progress) {
      EXPECT_GE(p.directoriesDone, last) << "progress never goes back";
      last = p.directoriesDone;
    }
    EXPECT_EQ(twoUi.progress.back().directoriesDone, 61);
    EXPECT_EQ(twoUi.progress.back().filesSoFar, fileCount);
  }
}

}  // namespace
}  // namespace ostrivel
