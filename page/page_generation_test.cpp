/*
 * Tests for GeneratePage, TemplateExists and CheckTemplate, run against a fake file system
 * (existence, links and refused attributes) and fake text files (template bytes in, page bytes
 * out). Each test fills the fixture's two fakes, calls GeneratePage through Generate, and reads
 * the saved page back as lines through PageLines. Together the tests cover the placeholder order,
 * the record block, the page's encoding, its file name, and the point at which failures are
 * raised.
 */
#include "page/page_generation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "page/date_time.h"
#include "page/text_file.h"
#include "tests/fake_file_system.h"
#include "tests/fake_text_files.h"
#include "tests/listing_fakes.h"

namespace ostrivel {
namespace {

using testing::FakeFileSystem;
using testing::FakeOp;

const Text kTemplate = u"C:\\App\\template.html";
// The page name the tests expect when the clock is not scripted, joined with "\" because the
// fixture's fake file system is Windows style.
const Text kPage = u"D:\\Out\\181208093000.html";
// The UTF-8 byte order mark; PageLines requires it and drops these three bytes before decoding.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

class PageGenerationTest : public ::testing::Test {
 protected:
  PageGenerationTest() {
    SetPlainDateFormats(locale);
    regional = std::make_unique<RegionalSettings>(locale);
    sourceRoot = u"C:\\Data";
    // Four entries, so [NUM DIRS] gives 4; the two records become the [DIR DATA] block.
    for (int i = 0; i < 4; ++i) dirList.Add(u"d");
    records.Add(u"R0");
    records.Add(u"R1");
  }

  // The template, in both fakes: the existence test asks the file system,
  // the load reads the text files.
  void PutTemplate(const std::string& bytes, const Text& path = kTemplate) {
    // Both fakes must hold the template: TemplateExists asks fs, and LoadFromFile reads files.
    files.files[path] = bytes;
    fs.AddFile(path, bytes.size());
  }
  bool Generate(const Text& folder = u"D:\\Out", Text* pagePath = nullptr) {
    // fileLinks stays null, so [LINK FILES] gives "false" and both link placeholders become empty.
    // The title callback counts its reads, so a test can show that it was never called.
    PageContent content{sourceRoot, dirList, records, 3, 4002168, [this] {
                          ++titleReads;
                          return title;
                        }};
    const PageServices services{fs, files, clock, *regional};
    return GeneratePage(folder, kTemplate, content, services, pagePath);
  }
  // The page's lines, from a page in UTF-8 with its mark.
  std::vector<Text> PageLines(const Text& path = kPage) {
    const std::string& bytes = files.files[path];
    EXPECT_TRUE(bytes.starts_with(kUtf8Mark));
    StringList lines;
    lines.SetText(FromUtf8Lossless(std::string_view(bytes).substr(3)));
    // Joining the lines again must give back the exact bytes. This holds because PagePieces ends
    // every line with CR LF, including the last one.
    EXPECT_EQ(Utf8(lines.GetText()), bytes.substr(3)) << "every line ends in CR LF";
    return lines.Lines();
  }

  FakeFileSystem fs{PathStyle::Windows};
  testing::FakeTextFiles files;
  testing::ScriptedClock clock;
  testing::TableLocaleSource locale;
  std::unique_ptr<RegionalSettings> regional;
  Text sourceRoot;
  StringList dirList, records;
  Text title = u"T";
  int titleReads = 0;
};

TEST_F(PageGenerationTest, PlaceholdersInTheirOrder) {
  struct Row {
    const char* name;
    std::string templateText;  // UTF-8, after the mark
    Text title, root;
    std::vector<Text> want;
  };
  // In the first row, [DIR DATA] is the last placeholder on the only line, so the pieces are
  // "...R0" CR LF, "R1" CR LF, "" CR LF. That is why the expected lines end with an empty one.
  const Row rows[] = {
      {"all fourteen",
       "[APP NAME]|[APP VER]|[GEN DATE]|[GEN TIME]|[APP LINK]|[TITLE]|[LINK FILES]|"
       "[LINK PROTOCOL]|[LINK ROOT]|[SOURCE ROOT]|[NUM FILES]|[NUM DIRS]|[TOT SIZE]|[DIR DATA]",
       u"T",
       u"C:\\Data\\Photos",
       {u"Ostrivel|1.0|2018/12/8|9:30:00|https://forum.vantreth.example/|T|false|||"
        u"C:/Data/Photos|3|4|4002168|R0",
        u"R1", u""}},
      {"a title holding [SOURCE ROOT] shows the root",
       "<[TITLE]>",
       u"x[SOURCE ROOT]y",
       u"C:\\D",
       {u"<xC:/Dy>"}},
      {"a title holding [APP NAME] or [TITLE] keeps them",
       "<[TITLE]>",
       u"[APP NAME] [TITLE]",
       u"C:\\D",
       {u"<[APP NAME] [TITLE]>"}},
      {"a title holding [DIR DATA] gets the records",
       "[TITLE]",
       u"a[DIR DATA]b",
       u"C:\\D",
       {u"aR0", u"R1", u"b"}},
      {"a root holding [TOT SIZE] shows the total",
       "[SOURCE ROOT]",
       u"T",
       u"C:\\[TOT SIZE]\\x",
       {u"C:/4002168/x"}},
      {"a root holding [TITLE] keeps it", "[SOURCE ROOT]", u"T", u"C:\\[TITLE]", {u"C:/[TITLE]"}},
      {"every occurrence, exact case only, no overlap",
       "[APP VER][APP VER][app ver][[APP VER]]",
       u"T",
       u"C:\\D",
       {u"1.01.0[app ver][1.0]"}},
      {"markup goes in unchanged",
       "<title>[TITLE]</title>",
       u"</title><script>x()</script>",
       u"C:\\D",
       {u"<title></title><script>x()</script></title>"}},
      {"an empty root removes the placeholder", "<[SOURCE ROOT]>", u"T", u"", {u"<>"}},
      {"a value with a line break splits its line",
       "<[TITLE]>",
       u"a\nb\r\rc",
       u"C:\\D",
       {u"<a", u"b", u"", u"c>"}},
      {"LF line ends and no final line break",
       "a\nb[APP NAME]",
       u"T",
       u"C:\\D",
       {u"a", u"bOstrivel"}},
  };
  // The rows rely on the order of the steps. A title is inserted after [APP NAME] and before
  // [SOURCE ROOT] and [DIR DATA], so only the later placeholders inside it are replaced. A root is
  // inserted before [TOT SIZE], so that placeholder inside it is replaced, while [TITLE] inside it
  // is left alone.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    files.files.clear();
    PutTemplate(kUtf8Mark + row.templateText);
    title = row.title;
    sourceRoot = row.root;
    ASSERT_TRUE(Generate());
    EXPECT_EQ(PageLines(), row.want);
    // GeneratePage rewrites content.sourceRoot in place, turning every "\" into "/", so the
    // fixture's root is changed after each call.
    EXPECT_EQ(sourceRoot.find(u'\\'), Text::npos) << "the root keeps its / form";
  }
}

// The record block is inserted line by line; it must give what replacing it
// in the joined text and splitting that again gives.
TEST_F(PageGenerationTest, RecordBlockAsTheJoinedTextWouldGiveIt) {
  // The templates cover these cases: the placeholder alone, in mid-line, twice on one line,
  // between blank lines, an empty template, and no placeholder at all.
  const std::string templates[] = {
      "[DIR DATA]", "a[DIR DATA]b\nc", "[DIR DATA][DIR DATA]", "x\r\n[DIR DATA]\r\n\r\ny",
      "",           "no placeholder",
  };
  // An empty block, a record holding CR LF and a record holding a NUL all take the literal path in
  // PagePieces. The other blocks go through the line-by-line pieces.
  const std::vector<std::vector<Text>> blocks = {
      {u"R0"}, {u"R0", u"R1", u"R2"}, {}, {u"", u"R"}, {u"a\r\nb", u"c"}, {Text(u"a\0b", 3)},
  };
  for (const std::string& t : templates) {
    for (const std::vector<Text>& block : blocks) {
      SCOPED_TRACE("template " + t + ", " + std::to_string(block.size()) + " records");
      records.Clear();
      for (const Text& r : block) records.Add(r);
      files.files.clear();
      PutTemplate(kUtf8Mark + t);
      ASSERT_TRUE(Generate());

      StringList want;
      want.SetText(FromUtf8Lossless(t));
      // The expected page, built the literal way: the whole text joined, the block put in, and the
      // text split again.
      want.SetText(ReplaceAll(want.GetText(), u"[DIR DATA]", records.GetText()));
      EXPECT_EQ(PageLines(), want.Lines());
    }
  }
}

// The page is saved in the template's encoding, read from its mark. A template without a mark is
// read and written in the system code page.
TEST_F(PageGenerationTest, PageKeepsTheTemplatesEncoding) {
  struct Row {
    const char* name;
    std::string templateBytes, want;
  };
  const Row rows[] = {
      {"UTF-8 mark", kUtf8Mark + "<[TITLE]>", kUtf8Mark + "<\xC3\xA9\xE4\xB8\xAD>\r\n"},
      {"UTF-16LE mark", std::string("\xFF\xFE<\0[\0T\0I\0T\0L\0E\0]\0>\0", 20),
       std::string("\xFF\xFE<\0\xE9\0\x2D\x4E>\0\r\0\n\0", 14)},
      {"UTF-16BE mark", std::string("\xFE\xFF\0<\0[\0T\0I\0T\0L\0E\0]\0>", 20),
       std::string("\xFE\xFF\0<\0\xE9\x4E\x2D\0>\0\r\0\n", 14)},
      {"no mark: the system code page, ? for what it lacks", "<[TITLE]>", "<\xE9?>\r\n"},
  };
  // Two non-ASCII characters; according to its row name, the code page row lacks one of them and
  // shows "?" instead.
  title = u"é中";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    files.files.clear();
    PutTemplate(row.templateBytes);
    ASSERT_TRUE(Generate());
    EXPECT_EQ(files.files[kPage], row.want);
  }
}

// GeneratePage reads the clock three separate times: for [GEN DATE], for [GEN TIME], and for the
// file name. The date therefore comes from the first reading (2018/12/8), the time from the second
// (0:00:00), and the name from the third (181209000001).
TEST_F(PageGenerationTest, ThreeSeparateClockReadings) {
  clock.times = {{2018, 12, 8, 23, 59, 59, 999, 6},
                 {2018, 12, 9, 0, 0, 0, 500, 0},
                 {2018, 12, 9, 0, 0, 1, 0, 0}};
  PutTemplate(kUtf8Mark + "[GEN DATE] [GEN TIME]");
  Text pagePath;
  ASSERT_TRUE(Generate(u"D:\\Out", &pagePath));
  EXPECT_EQ(pagePath, u"D:\\Out\\181209000001.html");
  EXPECT_EQ(PageLines(pagePath), std::vector<Text>{u"2018/12/8 0:00:00"});
  EXPECT_EQ(clock.timeReadings, 3);
}

TEST_F(PageGenerationTest, PagePathJoinsWithThePlatformsSeparator) {
  PutTemplate(kUtf8Mark + "x");
  Text pagePath;
  ASSERT_TRUE(Generate(u"D:\\", &pagePath));
  // A separator is appended whatever the folder ends with, so "D:\" followed by "\" gives two
  // backslashes in a row.
  EXPECT_EQ(pagePath, u"D:\\\\181208093000.html") << "a drive root is passed on unchanged";

  FakeFileSystem posix(PathStyle::Posix);
  posix.AddFile(kTemplate, 1);
  // The title is null here, so [TITLE] is replaced by an empty text; the POSIX-style fake makes
  // "/" the joining separator.
  PageContent content{sourceRoot, dirList, records, 0, 0, nullptr};
  ASSERT_TRUE(
      GeneratePage(u"/srv/out", kTemplate, content, {posix, files, clock, *regional}, &pagePath));
  EXPECT_EQ(pagePath, u"/srv/out/181208093000.html");
}

// When TemplateExists says false, GeneratePage returns before loading anything. No page is added,
// the root keeps its "\" form and the title is never read.
TEST_F(PageGenerationTest, MissingTemplateTouchesNothing) {
  struct Row {
    const char* name;
    std::function<void()> make;
  };
  const Row rows[] = {
      {"nothing there", [] {}},
      {"a folder of that name", [&] { fs.AddDirectory(kTemplate); }},
      {"a link whose target is missing", [&] { fs.AddLink(kTemplate, u"C:\\App\\gone.html"); }},
      {"a link to a folder",
       [&] {
         fs.AddDirectory(u"C:\\App\\dir");
         fs.AddLink(kTemplate, u"C:\\App\\dir");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs.Remove(kTemplate);
    row.make();
    // The template is readable through the text files, so a false result can only come from the
    // existence test.
    files.files = {{kTemplate, kUtf8Mark + "x"}};  // readable, were it looked at
    sourceRoot = u"C:\\Data";
    titleReads = 0;
    EXPECT_FALSE(Generate());
    EXPECT_EQ(files.files.size(), 1u);
    EXPECT_EQ(sourceRoot, u"C:\\Data");
    EXPECT_EQ(titleReads, 0);
  }
}

// Each row has to count as present. The first is a link to a file that opens. The second is a link
// whose open fails with a sharing violation. The third has its attributes refused with an error
// outside the not-found set, so FindEntry is asked instead.
TEST_F(PageGenerationTest, TemplatePresentThroughLinksAndRefusedAttributes) {
  struct Row {
    const char* name;
    std::function<void()> make;
  };
  const Row rows[] = {
      {"a link to a file",
       [&] {
         fs.AddFile(u"C:\\App\\real.html");
         fs.AddLink(kTemplate, u"C:\\App\\real.html");
       }},
      {"a link whose target another program holds",
       [&] {
         fs.AddFile(u"C:\\App\\real.html");
         fs.AddLink(kTemplate, u"C:\\App\\real.html");
         fs.Fail(FakeOp::OpenFollowingLinks, kTemplate, kErrorSharingViolation);
       }},
      {"attributes refused, found by the search",
       [&] {
         fs.AddFile(kTemplate);
         fs.Fail(FakeOp::GetAttributes, kTemplate, kErrorAccessDenied);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Failures and entries from the previous row are cleared, so each row starts from an empty
    // folder.
    fs.ClearFailures();
    fs.Remove(kTemplate);
    fs.Remove(u"C:\\App\\real.html");
    row.make();
    files.files = {{kTemplate, kUtf8Mark + "x"}};
    EXPECT_TRUE(Generate());
    EXPECT_TRUE(files.files.contains(kPage));
  }
}

TEST_F(PageGenerationTest, LoadAndSaveFailuresAreRaised) {
  PutTemplate(kUtf8Mark + "x");
  files.openErrors[kTemplate] = kErrorSharingViolation;
  try {
    Generate();
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"C:\\App\\template.html\". Error 32");
  }
  // The load fails before the step that rewrites the root, so the root keeps its "\" form.
  EXPECT_EQ(sourceRoot, u"C:\\Data") << "the load failed before the root's turn";

  files.openErrors.clear();
  files.createErrors[kPage] = kErrorAccessDenied;
  try {
    Generate();
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"D:\\Out\\181208093000.html\". Error 5");
  }
  // The save comes after every replacement, so by then the root is already in its "/" form.
  EXPECT_EQ(sourceRoot, u"C:/Data");
  EXPECT_FALSE(files.files.contains(kPage));
}

// What a front end checks before a long scan: the failures GeneratePage would
// meet at its end, the template's file named in each.
TEST_F(PageGenerationTest, CheckTemplateRaisesWhatTheRunWouldMeet) {
  struct Row {
    const char* name;
    std::function<void()> make;
    Text message;
    Text path;
  };
  // CheckTemplate throws the same errors GeneratePage would meet. Only the decoding failure
  // carries the template's path in Error::Path.
  const Row rows[] = {
      {"present and readable", [&] { PutTemplate(kUtf8Mark + "x"); }, u"", u""},
      {"missing", [&] { files.files.clear(); },
       u"Cannot find template file \"C:\\App\\template.html\".", u""},
      {"a folder", [&] { fs.AddDirectory(kTemplate); },
       u"Cannot find template file \"C:\\App\\template.html\".", u""},
      {"held by another program",
       [&] {
         PutTemplate(kUtf8Mark + "x");
         files.openErrors[kTemplate] = kErrorSharingViolation;
       },
       u"Cannot open file \"C:\\App\\template.html\". Error 32", u""},
      {"ill-formed UTF-8", [&] { PutTemplate(kUtf8Mark + "\xFF"); },
       u"No mapping for the Unicode character exists in the target multi-byte code page",
       kTemplate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs.Remove(kTemplate);
    files.files.clear();
    files.openErrors.clear();
    row.make();
    // A snapshot of the text files, used to show that CheckTemplate writes nothing.
    const auto before = files.files;
    Text message, path;
    try {
      CheckTemplate(kTemplate, fs, files);
    } catch (const Error& e) {
      message = e.Message();
      path = e.Path();
    }
    EXPECT_EQ(message, row.message);
    EXPECT_EQ(path, row.path);
    EXPECT_EQ(files.files, before) << "nothing written";
  }
}

}  // namespace
}  // namespace ostrivel
