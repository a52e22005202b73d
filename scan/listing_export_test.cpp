/*
 * Tests the listing export: JSON and CSV escaping of names, ISO times with the local offset,
 * path-based ids, and whole ListingRun runs that write an export beside the page. Json, Csv and
 * Hex wrap the exported functions for direct comparison. MemoryOutputFiles holds output files in
 * memory and can fail create, write or close on demand. Field and Lines take an export apart.
 * ExportRunTest builds a fake Windows tree under C:\Data with a template, and Export() runs one
 * listing through a ListingExport, keeps the outcome and the kept record count, and returns the
 * export file's bytes.
 */
#include "scan/listing_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "page/date_time.h"
#include "scan/listing_run.h"
#include "tests/fake_file_system.h"
#include "tests/fake_text_files.h"
#include "tests/listing_fakes.h"

namespace ostrivel {
namespace {

using testing::FakeFileSystem;
using testing::FakeOp;
using testing::FileTimeOf;

// Collects AppendJsonText's output for one text into a fresh string, so a row can be compared
// against its whole escaped result.
std::string Json(TextView text) {
  std::string out;
  AppendJsonText(out, text);
  return out;
}

// Collects AppendCsvText's output for one cell, including any quotes it adds, into a fresh string.
std::string Csv(TextView text) {
  std::string out;
  AppendCsvText(out, text);
  return out;
}

std::string Hex(uint64_t id) {
  // Sixteen hex digits plus the terminating null, so a 64-bit id is never truncated; "%016llx"
  // zero-pads, so every id prints at exactly 16 lowercase digits.
  char buffer[17];
  snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(id));
  return buffer;
}

// Each row pairs UTF-16 text with the expected UTF-8 bytes. Quotes, backslashes and control
// characters below 0x20 are escaped, and 0x7f passes through raw. A lone surrogate, whether high
// or low and in either order, becomes the same three-byte sequence. The embedded NUL row needs an
// explicit length of 5, because construction from the literal alone would stop at the NUL.
TEST(ExportText, JsonStringsAreValidUtf8WithTheirSpecialCharactersEscaped) {
  const struct {
    Text text;
    std::string json;
  } rows[] = {
      {u"plain name.txt", "plain name.txt"},
      {u"say \"hi\".txt", "say \\\"hi\\\".txt"},
      {u"back\\slash", "back\\\\slash"},
      {u"new\nline\r\ttab\b\f", "new\\nline\\r\\ttab\\b\\f"},
      {Text(u"nul\0x", 5), "nul\\u0000x"},
      {u"\x01\x1f\x7f", "\\u0001\\u001f\x7f"},
      {u"报告 2018", "\xE6\x8A\xA5\xE5\x91\x8A 2018"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      // A POSIX name that is not UTF-8 holds its bytes as lone surrogates.
      {u"bad\xDC80\xDCFF.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
      {u"\xD800", "\xEF\xBF\xBD"},
      {u"\xD800"
       u"A",
       "\xEF\xBF\xBD"
       "A"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"", ""},
  };
  for (const auto& row : rows) {
    // Labels a failing row by its expected output, so the loop's failures can be told apart.
    SCOPED_TRACE(row.json);
    EXPECT_EQ(Json(row.text), row.json);
  }
}

// Cells holding a comma, quote or newline are quoted, with inner quotes doubled. A cell starting
// with =, +, -, @, tab or carriage return gets a leading apostrophe and is always quoted, even
// with no comma. An "=" later in the cell, as in a=b+c, is left alone.
TEST(ExportText, CsvCellsAreQuotedAndNeverFormulas) {
  const struct {
    Text text;
    std::string csv;
  } rows[] = {
      {u"plain.txt", "plain.txt"},
      {u"a,b", "\"a,b\""},
      {u"say \"hi\"", "\"say \"\"hi\"\"\""},
      {u"two\nlines", "\"two\nlines\""},
      {u"=SUM(A1:A9)", "\"'=SUM(A1:A9)\""},
      {u"+1", "\"'+1\""},
      {u"-2", "\"'-2\""},
      {u"@cmd", "\"'@cmd\""},
      {u"\tx", "\"'\tx\""},
      {u"\rx", "\"'\rx\""},
      {u"=\"quoted\"", "\"'=\"\"quoted\"\"\""},
      {u"a=b+c", "a=b+c"},
      {u"bad\xDC80", "bad\xEF\xBF\xBD"},
      {u"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.csv);
    EXPECT_EQ(Csv(row.text), row.csv);
  }
}

// IsoDateTime shifts a file time by the file system's local offset and prints the offset as
// ±hh:mm. For example, 09:30 UTC at +480 minutes gives 17:30+08:00, and at -330 it gives
// 04:00-05:30. A second is 10,000,000 ticks, so t + 9999999 still prints the same second. A
// negative offset can move the date back a day: 2019-01-01 03:00 at -600 gives 2018-12-31 17:00. A
// moment whose UTC year is past 9999 gives an empty string.
TEST(ExportText, IsoTimesCarryTheLocalOffset) {
  FakeFileSystem fs(PathStyle::Windows);
  const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
  const struct {
    int offsetMinutes;
    uint64_t fileTime;
    std::string iso;
  } rows[] = {
      {480, t, "2018-12-08T17:30:00+08:00"},
      {-330, t, "2018-12-08T04:00:00-05:30"},
      {0, t, "2018-12-08T09:30:00+00:00"},
      {0, t + 9999999, "2018-12-08T09:30:00+00:00"},  // within the second
      {-600, FileTimeOf(2019, 1, 1, 3, 0, 0), "2018-12-31T17:00:00-10:00"},
      {0, FileTimeOf(1601, 1, 1), "1601-01-01T00:00:00+00:00"},
      // A local year past 9999: the same moment in UTC.
      {60, FileTimeOf(9999, 12, 31, 23, 30, 0), "9999-12-31T23:30:00+00:00"},
      {0, FileTimeOf(10001, 1, 1), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.iso);
    fs.SetLocalOffsetMinutes(row.offsetMinutes);
    EXPECT_EQ(IsoDateTime(row.fileTime, fs), row.iso);
  }
  // Without a local time, UTC.
  fs.SetLocalOffsetMinutes(480);
  // Local conversion of t now fails, so the result is UTC with +00:00 even though the offset is
  // still set to 480.
  fs.FailTimeConversion(t);
  EXPECT_EQ(IsoDateTime(t, fs), "2018-12-08T09:30:00+00:00");
}

TEST(ExportText, IdsAreHashesOfTheRelativePathInUtf8WithSlashes) {
  EXPECT_EQ(Hex(PathId(u"", PathStyle::Posix)), "cbf29ce484222325");
  EXPECT_EQ(Hex(PathId(u"a", PathStyle::Posix)), "af63dc4c8601ec8c");
  EXPECT_EQ(Hex(PathId(u"A/y.txt", PathStyle::Posix)), "8df19fed01699db6");
  EXPECT_EQ(Hex(PathId(u"A\\y.txt", PathStyle::Windows)), "8df19fed01699db6");
  EXPECT_EQ(Hex(PathId(u"报告/x", PathStyle::Posix)), "d85180beb7854ceb");
  // On POSIX "\" belongs to the name.
  EXPECT_NE(PathId(u"A\\y.txt", PathStyle::Posix), PathId(u"A/y.txt", PathStyle::Posix));
  // Names that are not UTF-8 keep their own bytes in the hash.
  EXPECT_NE(PathId(u"\xDC80", PathStyle::Posix), PathId(u"\xDC81", PathStyle::Posix));
}

// Files in memory; a write fails once a file holds `writeLimit` bytes.
class MemoryOutputFiles : public OutputFiles {
 public:
  // Path to bytes written so far. Tests read the export from here after the run.
  std::map<Text, std::string> files;
  // Paths whose Create fails, each with the reason it reports.
  std::map<Text, Text> createFailures;
  // Byte ceiling per file; SIZE_MAX leaves writes unlimited.
  size_t writeLimit = SIZE_MAX;
  // When set, every Close fails with an input/output error.
  bool failClose = false;
  // Every path given to Remove, in order, so a test can check that the export was removed exactly
  // once.
  std::vector<Text> removed;

  std::unique_ptr<OutputFile> Create(const Text& path, Text& reason) override {
    if (createFailures.count(path) != 0) {
      reason = createFailures[path];
      return nullptr;
    }
    // Creates the entry or truncates an existing one, so a second run in the same test starts from
    // an empty export.
    files[path].clear();
    return std::make_unique<File>(*this, path);
  }
  void Remove(const Text& path) override {
    files.erase(path);
    removed.push_back(path);
  }

 private:
  // Writes through the owner's map by path rather than holding its own buffer. Content therefore
  // stays visible after the file object is gone, and limit changes take effect at once.
  class File : public OutputFile {
   public:
    File(MemoryOutputFiles& owner, Text path) : owner_(owner), path_(std::move(path)) {}
    bool Write(std::string_view bytes, Text& reason) override {
      std::string& content = owner_.files[path_];
      // A write that would pass the limit is refused whole: nothing is appended, and only the
      // reason is set.
      if (content.size() + bytes.size() > owner_.writeLimit) {
        reason = u"No space left on device";
        return false;
      }
      content.append(bytes);
      return true;
    }
    bool Close(Text& reason) override {
      // The reason is filled only on failure, and the return value is the inverse of the flag.
      if (owner_.failClose) reason = u"Input/output error";
      return !owner_.failClose;
    }

   private:
    MemoryOutputFiles& owner_;
    Text path_;
  };
};

// The raw value of a key in one of the export's JSON lines: a string's
// contents (still escaped), a number or "null".
std::string Field(const std::string& line, const std::string& key) {
  // The leading quote in the tag keeps "id" from matching inside "parent_id".
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "<missing>";
  size_t i = at + tag.size();
  // An unquoted value runs to the next comma or closing brace, which gives a number or null.
  if (line[i] != '"') return line.substr(i, line.find_first_of(",}", i) - i);
  std::string value;
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    // A backslash and the character after it are copied together, so an escaped quote does not end
    // the value. The result stays escaped, which is why expected paths are written with doubled
    // backslashes.
    if (line[i] == '\\') value.push_back(line[i++]);
    value.push_back(line[i]);
  }
  return value;
}

// Splits text at each `end` marker. Empty text yields no lines.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  // Fails the test if text follows the last marker, so every line, including the last, must be
  // terminated.
  EXPECT_EQ(start, text.size()) << "the last line ends like every other";
  return lines;
}

// C:\Data: x.txt, A\y.txt, A\Sub\z.txt and an empty B; local time UTC+8.
void AddTree(FakeFileSystem& fs) {
  // At +480 minutes every local time below reads +08:00.
  fs.SetLocalOffsetMinutes(480);
  const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
  fs.AddDirectory(u"C:\\Data", t);
  fs.AddFile(u"C:\\Data\\x.txt", 10, t);
  // One second later (10,000,000 ticks), so y.txt's time differs from the others at 17:30:01.
  fs.AddFile(u"C:\\Data\\A\\y.txt", 5, t + 10000000);
  fs.AddFile(u"C:\\Data\\A\\Sub\\z.txt", 7, t);
  fs.AddDirectory(u"C:\\Data\\A", t);
  fs.AddDirectory(u"C:\\Data\\A\\Sub", t);
  fs.AddDirectory(u"C:\\Data\\B", t);
}

const Text kAppDir = u"C:\\App\\";
const Text kPage = u"D:\\Out\\181208093000.html";
const Text kExport = u"D:\\Out\\data.ndjson";

class ExportRunTest : public ::testing::Test {
 protected:
  ExportRunTest() {
    // Plain date formats give the "2018/12/8 17:30:00" text form the rows expect.
    SetPlainDateFormats(locale);
    regional = std::make_unique<RegionalSettings>(locale);
    // The template exists both as text content and in the fake file system. Its recorded size of
    // 10 matches the length of "[DIR DATA]".
    files.files[kAppDir + u"template.html"] = "[DIR DATA]";
    fs.AddFile(kAppDir + u"template.html", 10);
    AddTree(fs);
    // The source and output folders the recording UI hands back to the run.
    ui.source = u"C:\\Data";
    ui.chosen = u"D:\\Out";
  }

  // One run with an export in `format`; the run's own failure is rethrown.
  std::string Export(ExportFormat format = ExportFormat::Ndjson,
                     const RecordHelper* helper = nullptr, bool page = true) {
    ListingExport exporter(format, kExport, outputs, *regional, fs);
    ListingRun run(ListingServices{fs, collation, files, clock, *regional, helper, &exporter},
                   kAppDir);
    run.SetWritePage(page);
    run.BuildListing(ui);
    outcome = run.LastOutcome();
    // Record lines kept for the page. This is zero when no page is written.
    keptRecords = run.RecordLines.Count();
    // Checked only when the run returns normally, since a throw leaves this function earlier.
    EXPECT_TRUE(exporter.Complete());
    return outputs.files[kExport];
  }

  FakeFileSystem fs{PathStyle::Windows};
  testing::PlainCollation collation;
  testing::FakeTextFiles files;
  testing::ScriptedClock clock;
  testing::TableLocaleSource locale;
  std::unique_ptr<RegionalSettings> regional;
  testing::RecordingUi ui;
  MemoryOutputFiles outputs;
  ListingOutcome outcome = ListingOutcome::NotRun;
  int32_t keptRecords = 0;
};

TEST_F(ExportRunTest, EveryFolderAndFileOneLineWithIdsTimesAndTotals) {
  const std::string text = Export();
  // The root is the empty relative path, so its id is that hash and its parent_id is null.
  const std::string root = Hex(PathId(u"", PathStyle::Windows));
  const std::string a = Hex(PathId(u"A", PathStyle::Windows));
  const std::string sub = Hex(PathId(u"A/Sub", PathStyle::Windows));
  const std::string b = Hex(PathId(u"B", PathStyle::Windows));
  // Every row's time is local with the offset, followed by the regional text form.
  const std::string iso = "\"2018-12-08T17:30:00+08:00\",\"mtime_text\":\"2018/12/8 17:30:00\"";
  // A file holds nothing directly inside; its subtree is itself.
  const auto alone = [](int size) {
    return ",\"own_bytes\":0,\"own_files\":0,\"total_bytes\":" + std::to_string(size) +
           ",\"total_files\":1}";
  };
  // Files as their folders are recorded, then the folders in catalogue order.
  const std::vector<std::string> expected = {
      "{\"id\":\"" + Hex(PathId(u"x.txt", PathStyle::Windows)) + "\",\"parent_id\":\"" + root +
          "\",\"kind\":\"file\",\"name\":\"x.txt\",\"path\":\"C:\\\\Data\\\\x.txt\",\"size\":10,"
          "\"mtime\":" +
          iso + alone(10),
      "{\"id\":\"" + Hex(PathId(u"A/y.txt", PathStyle::Windows)) + "\",\"parent_id\":\"" + a +
          "\",\"kind\":\"file\",\"name\":\"y.txt\",\"path\":\"C:\\\\Data\\\\A\\\\y.txt\","
          "\"size\":5,\"mtime\":\"2018-12-08T17:30:01+08:00\",\"mtime_text\":\"2018/12/8 "
          "17:30:01\"" +
          alone(5),
      "{\"id\":\"" + Hex(PathId(u"A/Sub/z.txt", PathStyle::Windows)) + "\",\"parent_id\":\"" + sub +
          "\",\"kind\":\"file\",\"name\":\"z.txt\",\"path\":\"C:\\\\Data\\\\A\\\\Sub\\\\z.txt\","
          "\"size\":7,\"mtime\":" +
          iso + alone(7),
      "{\"id\":\"" + root +
          "\",\"parent_id\":null,\"kind\":\"folder\",\"name\":\"C:\\\\Data\","
          "\"path\":\"C:\\\\Data\",\"size\":22,\"mtime\":" +
          iso + ",\"own_bytes\":10,\"own_files\":1,\"total_bytes\":22,\"total_files\":3}",
      "{\"id\":\"" + a + "\",\"parent_id\":\"" + root +
          "\",\"kind\":\"folder\",\"name\":\"A\","
          "\"path\":\"C:\\\\Data\\\\A\",\"size\":12,\"mtime\":" +
          iso + ",\"own_bytes\":5,\"own_files\":1,\"total_bytes\":12,\"total_files\":2}",
      "{\"id\":\"" + sub + "\",\"parent_id\":\"" + a +
          "\",\"kind\":\"folder\",\"name\":\"Sub\","
          "\"path\":\"C:\\\\Data\\\\A\\\\Sub\",\"size\":7,\"mtime\":" +
          iso + ",\"own_bytes\":7,\"own_files\":1,\"total_bytes\":7,\"total_files\":1}",
      "{\"id\":\"" + b + "\",\"parent_id\":\"" + root +
          "\",\"kind\":\"folder\",\"name\":\"B\","
          "\"path\":\"C:\\\\Data\\\\B\",\"size\":0,\"mtime\":" +
          iso + ",\"own_bytes\":0,\"own_files\":0,\"total_bytes\":0,\"total_files\":0}",
  };
  EXPECT_EQ(Lines(text), expected);
  EXPECT_EQ(outcome, ListingOutcome::PageWritten);

  // The same columns as CSV, with its header; empty cells for null.
  const std::vector<std::string> csv = Lines(Export(ExportFormat::Csv), "\r\n");
  ASSERT_EQ(csv.size(), 8u);
  EXPECT_EQ(csv[0],
            "id,parent_id,kind,name,path,size,mtime,mtime_text,own_bytes,own_files,total_bytes,"
            "total_files");
  EXPECT_EQ(csv[1], Hex(PathId(u"x.txt", PathStyle::Windows)) + "," + root +
                        ",file,x.txt,C:\\Data\\x.txt,10,2018-12-08T17:30:00+08:00,2018/12/8 "
                        "17:30:00,0,0,10,1");
  // The root's null parent_id becomes an empty cell, hence the two adjacent commas.
  EXPECT_EQ(csv[4], root +
                        ",,folder,C:\\Data,C:\\Data,22,2018-12-08T17:30:00+08:00,2018/12/8 "
                        "17:30:00,10,1,22,3");
}

// Links listed but not entered, a folder whose time cannot be read, a folder
// no record names as a subfolder, a file whose time cannot be written: the
// rows say what the page says, and the totals add up as the page adds them.
TEST_F(ExportRunTest, KindsTotalsAndTimesFollowThePage) {
  // Worked totals: A holds y (5) and far.bin (1000), so own 1005, plus Sub's 7 gives total 1012.
  // The root is 10 + 1012 + B's 4 + Ext's 100 = 1126. The root's total_files is 5 (x, y, z, d,
  // z.bin): far.bin has no row yet its bytes count, and lost.txt is never listed.
  const uint64_t t = FileTimeOf(2018, 12, 8, 9, 30, 0);
  fs.AddLink(u"C:\\Data\\A\\up", u"C:\\Data", t);  // back up: listed, not entered
  fs.AddLink(u"C:\\Data\\C", u"C:\\Data\\A", t);   // into the tree: the same
  fs.AddFile(u"E:\\Ext\\z.bin", 100, t);
  fs.AddLink(u"C:\\Data\\Ext", u"E:\\Ext", t);  // out of the tree: entered
  fs.Fail(FakeOp::GetAttributeData, u"C:\\Data\\Ext");
  // Counted in the sum, but no entry: its local year is past 9999.
  fs.AddFile(u"C:\\Data\\A\\far.bin", 1000, FileTimeOf(9999, 12, 31, 23, 0, 0));
  // B's listings fail in its record, after the walk has seen Deep: no record
  // names Deep, which the page puts under B by its path.
  fs.AddFile(u"C:\\Data\\B\\Deep\\d.txt", 4, t);
  fs.AddFile(u"C:\\Data\\B\\lost.txt", 50, t);
  int searches = 0;
  fs.beforeCall = [&](FakeOp op, const Text& path) {
    // B's second search, made while building its record rather than during the walk, fails. So the
    // walk has found Deep, but B's record lists nothing.
    if (op == FakeOp::SearchFolder && path == u"C:\\Data\\B\\*" && ++searches == 2) {
      fs.Fail(FakeOp::SearchFolder, path);
    }
  };
  const std::vector<std::string> lines = Lines(Export());

  struct Seen {
    std::string kind, parent, name, size, mtime, text, own, ownFiles, total, totalFiles;
  };
  std::map<std::string, std::string> pathOf;
  std::map<std::string, Seen> byPath;
  // A first pass maps ids to paths, so the second pass can give each parent as a path.
  for (const std::string& line : lines) pathOf[Field(line, "id")] = Field(line, "path");
  for (const std::string& line : lines) {
    const std::string parent = Field(line, "parent_id");
    byPath[Field(line, "path")] = {
        Field(line, "kind"),        parent == "null" ? "-" : pathOf[parent],
        Field(line, "name"),        Field(line, "size"),
        Field(line, "mtime"),       Field(line, "mtime_text"),
        Field(line, "own_bytes"),   Field(line, "own_files"),
        Field(line, "total_bytes"), Field(line, "total_files")};
  }
  const std::string iso = "2018-12-08T17:30:00+08:00", text = "2018/12/8 17:30:00";
  const std::string d = "C:\\\\Data";
  const std::map<std::string, Seen> expected = {
      {d, {"folder", "-", d, "1126", iso, text, "10", "1", "1126", "5"}},
      {d + "\\\\A", {"folder", d, "A", "1012", iso, text, "1005", "1", "1012", "2"}},
      {d + "\\\\A\\\\Sub", {"folder", d + "\\\\A", "Sub", "7", iso, text, "7", "1", "7", "1"}},
      {d + "\\\\A\\\\up", {"link", d + "\\\\A", "up", "0", iso, text, "0", "0", "0", "0"}},
      // Its search failed in its record: the page shows it empty.
      {d + "\\\\B", {"folder", d, "B", "4", iso, text, "0", "0", "4", "1"}},
      {d + "\\\\B\\\\Deep", {"folder", d + "\\\\B", "Deep", "4", iso, text, "4", "1", "4", "1"}},
      {d + "\\\\C", {"link", d, "C", "0", iso, text, "0", "0", "0", "0"}},
      // Its attributes cannot be read: the page's 1899/12/30, no file time.
      {d + "\\\\Ext",
       {"folder", d, "Ext", "100", "null", "1899/12/30 0:00:00", "100", "1", "100", "1"}},
      {d + "\\\\x.txt", {"file", d, "x.txt", "10", iso, text, "0", "0", "10", "1"}},
      {d + "\\\\A\\\\y.txt",
       {"file", d + "\\\\A", "y.txt", "5", "2018-12-08T17:30:01+08:00", "2018/12/8 17:30:01", "0",
        "0", "5", "1"}},
      {d + "\\\\A\\\\Sub\\\\z.txt",
       {"file", d + "\\\\A\\\\Sub", "z.txt", "7", iso, text, "0", "0", "7", "1"}},
      {d + "\\\\B\\\\Deep\\\\d.txt",
       {"file", d + "\\\\B\\\\Deep", "d.txt", "4", iso, text, "0", "0", "4", "1"}},
      {d + "\\\\Ext\\\\z.bin",
       {"file", d + "\\\\Ext", "z.bin", "100", iso, text, "0", "0", "100", "1"}},
  };
  // One row per expected path with no extras: far.bin and lost.txt must have no row.
  ASSERT_EQ(byPath.size(), expected.size());
  for (const auto& [path, want] : expected) {
    SCOPED_TRACE(path);
    ASSERT_EQ(byPath.count(path), 1u);
    const Seen& got = byPath[path];
    EXPECT_EQ(
        std::vector<std::string>({got.kind, got.parent, got.name, got.size, got.mtime, got.text,
                                  got.own, got.ownFiles, got.total, got.totalFiles}),
        std::vector<std::string>({want.kind, want.parent, want.name, want.size, want.mtime,
                                  want.text, want.own, want.ownFiles, want.total,
                                  want.totalFiles}));
  }
}

TEST_F(ExportRunTest, ARootWithItsSeparatorGivesTheSameIdsAndNames) {
  // A root given with its separator: its name and path keep "C:\", and it still has the empty
  // path's id.
  ui.source = u"C:\\";
  std::string data, x;
  for (const std::string& line : Lines(Export())) {
    if (Field(line, "path") == "C:\\\\Data") data = line;
    if (Field(line, "path") == "C:\\\\Data\\\\x.txt") x = line;
    if (Field(line, "path") == "C:\\\\") {
      EXPECT_EQ(Field(line, "name"), "C:\\\\");
      EXPECT_EQ(Field(line, "id"), "cbf29ce484222325");
    }
  }
  EXPECT_EQ(Field(data, "name"), "Data");
  // The "/" form is the same in both styles, so a POSIX-style hash gives the expected relative id
  // without a leading separator.
  EXPECT_EQ(Field(data, "id"), Hex(PathId(u"Data", PathStyle::Posix)));
  EXPECT_EQ(Field(data, "parent_id"), "cbf29ce484222325");
  EXPECT_EQ(Field(x, "id"), Hex(PathId(u"Data/x.txt", PathStyle::Posix)));
  EXPECT_EQ(Field(x, "parent_id"), Field(data, "id"));
}

TEST_F(ExportRunTest, CsvRowsAreSafeInSpreadsheets) {
  // Names starting with = or - get the apostrophe in the name cell. The path cells start with C:
  // and so get none, but the second path is quoted for its comma.
  fs.AddFile(u"C:\\Data\\=1+2.csv", 1);
  fs.AddFile(u"C:\\Data\\-a, b.txt", 2);
  const std::string csv = Export(ExportFormat::Csv);
  EXPECT_NE(csv.find(",file,\"'=1+2.csv\",C:\\Data\\=1+2.csv,1,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",file,\"'-a, b.txt\",\"C:\\Data\\-a, b.txt\",2,"), std::string::npos) << csv;
}

// Enough folders that both threads get some.
void AddWide(FakeFileSystem& fs) {
  // 40 folders spread over W0 to W6, each holding 1 to 5 files of size i*10+k.
  for (int i = 0; i < 40; ++i) {
    const Text dir = u"C:\\Data\\W" + Decimal(i % 7) + u"\\n" + Decimal(i);
    for (int k = 0; k <= i % 5; ++k) fs.AddFile(dir + u"\\f" + Decimal(k) + u".txt", i * 10 + k);
  }
}

TEST_F(ExportRunTest, AHelperThreadWritesTheSameRowsAndTheSamePage) {
  AddWide(fs);
  const std::string alone = Export();
  const std::string page = files.files[kPage];
  // The helper may build records in another order, so rows are sorted before comparing.
  std::vector<std::string> sorted = Lines(alone);
  std::sort(sorted.begin(), sorted.end());

  // A RecordHelper carries its own file system and collation. It gets an identical tree so both
  // threads see the same files.
  FakeFileSystem helperFs(PathStyle::Windows);
  AddTree(helperFs);
  AddWide(helperFs);
  testing::PlainCollation helperCollation;
  const RecordHelper helper{helperFs, helperCollation};
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Erased each round, so the check proves the page was written again.
    files.files.erase(kPage);
    std::vector<std::string> two = Lines(Export(ExportFormat::Ndjson, &helper));
    std::sort(two.begin(), two.end());
    EXPECT_EQ(two, sorted);
    EXPECT_EQ(files.files[kPage], page);
  }

  // And the page is the page of a run without an export.
  files.files.erase(kPage);
  // A run with neither exporter nor helper must produce a byte-identical page.
  ListingRun plain(ListingServices{fs, collation, files, clock, *regional}, kAppDir);
  plain.BuildListing(ui);
  EXPECT_EQ(files.files[kPage], page);
}

TEST_F(ExportRunTest, WithoutThePageTheRecordsAreNotKept) {
  // Runs with page writing off.
  const std::string text = Export(ExportFormat::Ndjson, nullptr, false);
  EXPECT_EQ(outcome, ListingOutcome::NoPage);
  EXPECT_EQ(files.files.count(kPage), 0u);
  EXPECT_EQ(keptRecords, 0);
  // Still all 7 rows (four folders, three files), although no record is kept.
  EXPECT_EQ(Lines(text).size(), 7u);
  ASSERT_FALSE(ui.messages.empty());
  // The completion box still ends the run.
  EXPECT_EQ(ui.messages.back().first, u"总耗时0秒");
}

TEST_F(ExportRunTest, FailuresNameTheFileAndTheReasonAndLeaveNoHalfExport) {
  // A create failure throws from the exporter's constructor, with a message that names the path
  // and the reason.
  outputs.createFailures[kExport] = u"Permission denied";
  try {
    ListingExport exporter(ExportFormat::Ndjson, kExport, outputs, *regional, fs);
    ADD_FAILURE() << "created";
  } catch (const Error& error) {
    EXPECT_EQ(error.Message(), u"Cannot create file \"D:\\Out\\data.ndjson\". Permission denied");
  }
  outputs.createFailures.clear();

  // Full after a few rows, while the records are built or at the end: the
  // run ends without a page, and the file is gone.
  for (int i = 0; i < 6000; ++i) {
    // 6000 files in 10 folders make the export far larger than the 100000-byte limit below.
    fs.AddFile(u"C:\\Data\\F" + Decimal(i % 10) + u"\\f" + Decimal(i) + u".txt", i);
  }
  for (const auto& [limit, closeFails] :
       {std::pair<size_t, bool>{100000, false}, {SIZE_MAX, true}}) {
    outputs.writeLimit = limit;
    outputs.failClose = closeFails;
    outputs.removed.clear();
    files.files.erase(kPage);
    try {
      Export();
      ADD_FAILURE() << "written";
    } catch (const Error& error) {
      EXPECT_EQ(error.Message(), closeFails ? u"Cannot write file \"D:\\Out\\data.ndjson\". "
                                              u"Input/output error"
                                            : u"Cannot write file \"D:\\Out\\data.ndjson\". "
                                              u"No space left on device");
    }
    // Either failure leaves no export and removes it exactly once, and no page is written.
    EXPECT_EQ(outputs.files.count(kExport), 0u);
    EXPECT_EQ(outputs.removed, std::vector<Text>{kExport});
    EXPECT_EQ(files.files.count(kPage), 0u);
  }

  // A run that ends before its records are done removes its export too.
  outputs.writeLimit = SIZE_MAX;
  outputs.failClose = false;
  outputs.removed.clear();
  {
    ListingExport exporter(ExportFormat::Ndjson, kExport, outputs, *regional, fs);
    ListingRun run(ListingServices{fs, collation, files, clock, *regional, nullptr, &exporter},
                   kAppDir);
    // The UI throws when it pumps messages, ending the run while records are being built. The
    // exporter is then destroyed when the block ends.
    ui.onPump = [] { throw std::runtime_error("stopped"); };
    EXPECT_THROW(run.BuildListing(ui), std::runtime_error);
    ui.onPump = nullptr;
  }
  EXPECT_EQ(outputs.removed, std::vector<Text>{kExport});
}

}  // namespace
}  // namespace ostrivel
