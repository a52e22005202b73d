/*
 * Tests for loading and saving a StringList as a text file, run against FakeTextFiles, an
 * in-memory file system. Loading picks UTF-8, UTF-16LE or UTF-16BE from a leading mark, or the
 * system code page when there is none, then splits the text into lines. Saving writes the mark and
 * lines ending in CR LF to a temporary file beside the page, then gives that file the page's name.
 * The tests check that failures leave the list, its encoding and any older page untouched, and
 * that no temporary file stays behind.
 */
#include "page/text_file.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "page/text_file_test_util.h"
#include "tests/fake_text_files.h"

namespace ostrivel {
namespace {

using testing::FailureOf;
using testing::FakeTextFiles;
using testing::kFakeLatin1;

// Relative names passed to the fake come out under C:\work in the expected paths, so this is also
// where they resolve.
const Text kPath = u"C:\\work\\template.html";

// Builds a byte string from numbers, so NUL and bytes above 0x7F can sit anywhere without escape
// sequences running into the letters after them. For example, Bytes({0xFF, 0xFE, 'a', 0}) gives
// four chars.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A text with lone surrogates, which UTF-16 keeps as they are.
const Text kOddUtf16 = Text(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDFFF);

// Each case starts the list with "old", so an empty expected result shows that loading replaces
// the lines. A lone CR, a lone LF and CR LF each end one line: "a\n\rb" gives "a", "" and "b". "FF
// FE whatever follows" reads "AB" as one little-endian unit, 0x4241. A NUL ends the text, so
// unmarked UTF-16 "a\0b\0" stops after "a".
TEST(LoadFromFile, DecodesByMarkOrSystemCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Text> lines;
    TextEncoding encoding;
    uint32_t codePage = kFakeLatin1;
  };
  using E = TextEncoding;
  const Case cases[] = {
      {"0 bytes", "", {}, E::SystemCodePage},
      {"UTF-8 mark only", "\xEF\xBB\xBF", {}, E::Utf8},
      {"UTF-16LE mark only", "\xFF\xFE", {}, E::Utf16LE},
      {"UTF-16BE mark only", "\xFE\xFF", {}, E::Utf16BE},
      {"LF", "a\nb", {u"a", u"b"}, E::SystemCodePage},
      {"LF CR", "a\n\rb", {u"a", u"", u"b"}, E::SystemCodePage},
      {"CR CR LF", "a\r\r\nb", {u"a", u"", u"b"}, E::SystemCodePage},
      {"NUL ends the text", std::string("a\0b", 3), {u"a"}, E::SystemCodePage},
      {"UTF-16LE without mark", std::string("a\0b\0", 4), {u"a"}, E::SystemCodePage},
      {"system code page", "caf\xE9\r\n", {u"café"}, E::SystemCodePage},
      {"UTF-8 without mark is not looked for", "\xC3\xA9", {u"Ã©"}, E::SystemCodePage},
      {"shorter than a mark", "\xEF\xBB", {u"ï»"}, E::SystemCodePage},
      {"ill-formed UTF-8 without mark is lenient",
       "a\xFF\xC3",
       {U("a\xEF\xBF\xBD\xEF\xBF\xBD")},
       E::SystemCodePage,
       kCodePageUtf8},
      {"system code page UTF-8", "\xE4\xB8\xAD\n", {u"中"}, E::SystemCodePage, kCodePageUtf8},
      {"UTF-8", "\xEF\xBB\xBFh\xC3\xA9\r\n\xF0\x9D\x84\x9E", {u"hé", u"𝄞"}, E::Utf8},
      {"UTF-16LE",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\x2D\x4E",
                   10),
       {u"a", u"中"},
       E::Utf16LE},
      {"UTF-16BE", std::string("\xFE\xFF\0a\0\n\x4E\x2D", 8), {u"a", u"中"}, E::Utf16BE},
      {"UTF-16 odd final byte ignored",
       std::string("\xFF\xFE"
                   "a\0x",
                   5),
       {u"a"},
       E::Utf16LE},
      {"UTF-16 not validated",
       Bytes({0xFF, 0xFE, 'a', 0, 0, 0xD8, 'b', 0, 0xFF, 0xDF}),
       {kOddUtf16},
       E::Utf16LE},
      {"FF FE whatever follows",
       "\xFF\xFE"
       "AB",
       {u"\x4241"},
       E::Utf16LE},
      {"UTF-16 NUL first",
       std::string("\xFF\xFE\0\0"
                   "a\0",
                   6),
       {},
       E::Utf16LE},
  };
  // openCount back at zero means every file the load opened was closed again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextFiles files;
    files.codePage = c.codePage;
    files.files[kPath] = c.bytes;
    StringList list;
    list.Add(u"old");
    LoadFromFile(list, kPath, files);
    EXPECT_EQ(list.Lines(), c.lines);
    EXPECT_EQ(list.fileEncoding, c.encoding);
    EXPECT_EQ(files.openCount, 0);
  }
}

// The list keeps its one line after each failure, and every case reports the same system text for
// a bad sequence.
TEST(LoadFromFile, DecodingFailureLeavesLinesAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  };
  using E = TextEncoding;
  const Case cases[] = {
      {"UTF-8 invalid byte",
       "\xEF\xBB\xBF"
       "abc\xFF"
       "def",
       E::Utf8},
      {"UTF-8 stray continuation", "\xEF\xBB\xBF\x80", E::Utf8},
      {"UTF-8 cut off at the end",
       "\xEF\xBB\xBF"
       "ab\xE4\xB8",
       E::Utf8},
      {"UTF-8 lead without continuation",
       "\xEF\xBB\xBF\xC3"
       "a",
       E::Utf8},
      {"UTF-8 overlong", "\xEF\xBB\xBF\xC0\xAF", E::Utf8},
      {"UTF-8 encoded surrogate", "\xEF\xBB\xBF\xED\xA0\x80", E::Utf8},
      {"UTF-8 above U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", E::Utf8},
      {"UTF-16LE lone byte",
       "\xFF\xFE"
       "a",
       E::Utf16LE},
      {"UTF-16BE lone byte",
       "\xFE\xFF"
       "a",
       E::Utf16BE},
  };
  // Nothing is decoded unless the whole file decodes, so "abc" before the bad byte is not added
  // either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextFiles files;
    files.files[kPath] = c.bytes;
    StringList list;
    list.Add(u"kept");
    EXPECT_EQ(FailureOf([&] { LoadFromFile(list, kPath, files); }),
              u"No mapping for the Unicode character exists in the target multi-byte code page");
    EXPECT_EQ(list.Lines(), std::vector<Text>{u"kept"});
    // The encoding is taken from the mark before decoding starts.
    EXPECT_EQ(list.fileEncoding, c.encoding);
    EXPECT_EQ(files.openCount, 0);
  }
}

// The error texts keep the system's trailing full stop, blanks and CR LF, and the expected
// messages show them trimmed. Relative names show up absolute, under C:\work.
TEST(LoadFromFile, OpenAndReadFailures) {
  FakeTextFiles files;
  files.errorTexts[2] = u"The system cannot find the file specified.\r\n";
  files.errorTexts[32] =
      u"The process cannot access the file because it is being used by another process. \r\n";
  files.files[u"C:\\work\\busy.html"] = "x";
  files.openErrors[u"C:\\work\\busy.html"] = 32;
  files.files[kPath] = "x";

  StringList list;
  list.Add(u"kept");
  // A value different from what any of these files would give, so the last check proves that
  // failed loads do not touch the encoding.
  list.fileEncoding = TextEncoding::Utf16BE;
  EXPECT_EQ(
      FailureOf([&] { LoadFromFile(list, u"missing.html", files); }),
      u"Cannot open file \"C:\\work\\missing.html\". The system cannot find the file specified");
  EXPECT_EQ(FailureOf([&] { LoadFromFile(list, u"busy.html", files); }),
            u"Cannot open file \"C:\\work\\busy.html\". The process cannot access the file because "
            u"it is being used by another process");
  // The page exists and opens, so this failure comes from reading it.
  files.failRead = true;
  EXPECT_EQ(FailureOf([&] { LoadFromFile(list, kPath, files); }), u"Stream read error");

  EXPECT_EQ(list.Lines(), std::vector<Text>{u"kept"});
  EXPECT_EQ(list.fileEncoding, TextEncoding::Utf16BE);
  EXPECT_EQ(files.openCount, 0);
}

TEST(SaveToFile, EncodesWithMark) {
  struct Case {
    const char* name;
    std::vector<Text> lines;
    std::optional<TextEncoding> encoding;
    std::string bytes;
    uint32_t codePage = kFakeLatin1;
  };
  using E = TextEncoding;
  const Case cases[] = {
      {"never loaded, empty", {}, std::nullopt, ""},
      {"never loaded, empty, system code page UTF-8",
       {},
       std::nullopt,
       "\xEF\xBB\xBF",
       kCodePageUtf8},
      {"never loaded", {u"a", u"", u"b"}, std::nullopt, "a\r\n\r\nb\r\n"},
      {"system code page substitutes", {u"é€中"}, E::SystemCodePage, "\xE9??\r\n"},
      {"system code page UTF-8",
       {u"é中"},
       E::SystemCodePage,
       "\xEF\xBB\xBF\xC3\xA9\xE4\xB8\xAD\r\n",
       kCodePageUtf8},
      {"UTF-8, empty", {}, E::Utf8, "\xEF\xBB\xBF"},
      {"UTF-8", {u"é", u"𝄞"}, E::Utf8, "\xEF\xBB\xBF\xC3\xA9\r\n\xF0\x9D\x84\x9E\r\n"},
      {"UTF-16LE",
       {u"a中"},
       E::Utf16LE,
       std::string("\xFF\xFE"
                   "a\0\x2D\x4E\r\0\n\0",
                   10)},
      {"UTF-16BE", {u"a中"}, E::Utf16BE, std::string("\xFE\xFF\0a\x4E\x2D\0\r\0\n", 10)},
      {"UTF-16LE keeps lone surrogates",
       {kOddUtf16},
       E::Utf16LE,
       Bytes({0xFF, 0xFE, 'a', 0, 0, 0xD8, 'b', 0, 0xFF, 0xDF, '\r', 0, '\n', 0})},
      {"UTF-16BE, empty", {}, E::Utf16BE, "\xFE\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextFiles files;
    files.codePage = c.codePage;
    // The older content is longer than every expected result, so leftover tail bytes would make
    // the comparison fail.
    files.files[kPath] = "an older and longer page";
    StringList list;
    for (const Text& line : c.lines) list.Add(line);
    list.fileEncoding = c.encoding;
    SaveToFile(list, kPath, files);
    EXPECT_EQ(files.files[kPath], c.bytes);
    EXPECT_EQ(files.openCount, 0);
  }
}

// Loading sets fileEncoding, so the save writes the same encoding and mark back. Line ends become
// CR LF and a last line gets one. In "UTF-16BE odd byte dropped", D8 00 is kept as the unit 0xD800
// and the odd 0x41 is lost.
TEST(SaveToFile, RoundTripsWhatWasLoaded) {
  struct Case {
    const char* name;
    std::string loaded;
    std::string saved;
  };
  const Case cases[] = {
      {"0 bytes", "", ""},
      {"UTF-8 mark only", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"LF to CR LF", "a\nb", "a\r\nb\r\n"},
      {"UTF-8 unchanged", "\xEF\xBB\xBF\xE4\xB8\xAD\xF0\x9D\x84\x9E\r\n",
       "\xEF\xBB\xBF\xE4\xB8\xAD\xF0\x9D\x84\x9E\r\n"},
      {"UTF-16LE unchanged", Bytes({0xFF, 0xFE, 0, 0xD8, '\r', 0, '\n', 0}),
       Bytes({0xFF, 0xFE, 0, 0xD8, '\r', 0, '\n', 0})},
      {"UTF-16BE odd byte dropped", Bytes({0xFE, 0xFF, 0xD8, 0, 0x41}),
       Bytes({0xFE, 0xFF, 0xD8, 0, 0, '\r', 0, '\n'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextFiles files;
    files.files[kPath] = c.loaded;
    StringList list;
    LoadFromFile(list, kPath, files);
    SaveToFile(list, u"C:\\out\\page.html", files);
    EXPECT_EQ(files.files[u"C:\\out\\page.html"], c.saved);
  }
}

// writeChunk 3 makes the fake take at most three bytes per write call. "abcdefg\r\nhi\r\n" has 13
// units, which is 26 bytes in UTF-16, so nine calls of up to three bytes follow the one call for
// the mark.
TEST(SaveToFile, RepeatsShortWrites) {
  FakeTextFiles files;
  files.writeChunk = 3;
  StringList list;
  list.SetText(u"abcdefg\nhi");
  list.fileEncoding = TextEncoding::Utf16LE;
  SaveToFile(list, kPath, files);
  EXPECT_EQ(files.files[kPath], std::string("\xFF\xFE"
                                            "a\0b\0c\0d\0e\0f\0g\0\r\0\n\0h\0i\0\r\0\n\0",
                                            2 + 2 * 13));
  EXPECT_EQ(files.writeCalls, 1 + 9);  // the mark, then 26 bytes three at a time
}

// The page's name cannot be created, so the fake must hold no file at all afterwards, and the list
// must still hold its line.
TEST(SaveToFile, CreateFailureCreatesNothing) {
  FakeTextFiles files;
  files.errorTexts[5] = u"Access is denied.\r\n";
  files.createErrors[u"C:\\work\\out\\page.html"] = 5;
  StringList list;
  list.Add(u"a");
  EXPECT_EQ(FailureOf([&] { SaveToFile(list, u"out\\page.html", files); }),
            u"Cannot create file \"C:\\work\\out\\page.html\". Access is denied");
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(list.Lines(), std::vector<Text>{u"a"});
}

// A write that fails part way must not leave a page cut short behind, nor the
// older page it was replacing half overwritten.
TEST(SaveToFile, FailedWriteLeavesNoFile) {
  // Three mark bytes and two lines of ten bytes each, 23 in all. The limits end the write before
  // any byte, inside the mark, right after it, inside the first line and one byte short of the
  // end.
  const std::string full =
      "\xEF\xBB\xBF"
      "line one\r\nline two\r\n";
  // Each limit is tried with no older page and with one in place.
  for (size_t limit : {size_t{0}, size_t{2}, size_t{3}, size_t{10}, full.size() - 1}) {
    for (bool existed : {false, true}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (existed ? ", over an older file" : ""));
      FakeTextFiles files;
      if (existed) files.files[kPath] = "older page";
      files.writeLimit = limit;
      files.writeChunk = 4;
      StringList list;
      list.SetText(u"line one\nline two");
      list.fileEncoding = TextEncoding::Utf8;
      EXPECT_EQ(FailureOf([&] { SaveToFile(list, kPath, files); }), u"Stream write error");
      // The older page is still whole; the bytes written went to a temporary
      // file, removed after it was closed (the fake, like Windows, refuses
      // otherwise).
      EXPECT_EQ(files.files.contains(kPath), existed);
      if (existed) {
        EXPECT_EQ(files.files[kPath], "older page");
      }
      EXPECT_EQ(files.files.size(), existed ? 1u : 0u);
      // Each temporary file created was also removed.
      EXPECT_EQ(files.removed, files.created);
      // pending empty: no half-written file is left waiting to be removed.
      EXPECT_EQ(files.pending, u"");
      EXPECT_EQ(files.openCount, 0);
    }
  }
  // Exactly enough room is no failure.
  FakeTextFiles files;
  // Room for exactly the 23 bytes; the temporary file is renamed rather than removed, so removed
  // stays empty.
  files.writeLimit = full.size();
  StringList list;
  list.SetText(u"line one\nline two");
  list.fileEncoding = TextEncoding::Utf8;
  SaveToFile(list, kPath, files);
  EXPECT_EQ(files.files[kPath], full);
  EXPECT_TRUE(files.removed.empty());
}

// The temporary file sits in the page's folder and is named "." + page name + "." + a tag +
// ".ostrivel-tmp". Each save uses a new tag.
TEST(SaveToFile, WritesATemporaryFileThenGivesItTheName) {
  FakeTextFiles files;
  files.files[kPath] = "an older page";
  StringList list;
  list.Add(u"new");
  list.fileEncoding = TextEncoding::Utf8;
  SaveToFile(list, kPath, files);
  ASSERT_EQ(files.created.size(), 1u);
  const std::string temporary = Utf8(files.created[0]);
  EXPECT_TRUE(temporary.starts_with("C:\\work\\.template.html.")) << temporary;
  EXPECT_TRUE(temporary.ends_with(".ostrivel-tmp")) << temporary;
  EXPECT_EQ(files.files.size(), 1u) << "the temporary file took the name";
  EXPECT_EQ(files.files[kPath], "\xEF\xBB\xBFnew\r\n");
  EXPECT_EQ(files.pending, u"") << "nothing left for an interruption to remove";

  // Two saves pick different temporary names.
  SaveToFile(list, kPath, files);
  ASSERT_EQ(files.created.size(), 2u);
  EXPECT_NE(files.created[0], files.created[1]);
}

TEST(SaveToFile, TakenTemporaryNamesAreSkipped) {
  FakeTextFiles files;
  // With takenNames set, the fake reports the first temporary names tried as taken, and the save
  // moves on to other names until one is free.
  files.takenNames = 5;
  StringList list;
  list.Add(u"x");
  SaveToFile(list, kPath, files);
  EXPECT_EQ(files.files.size(), 1u);
  EXPECT_EQ(files.files[kPath], "x\r\n");

  // A folder where every name is taken gives up, and says so for the page.
  files.takenNames = 1000;
  files.errorTexts[kNameTakenError] = u"The file exists.\r\n";
  EXPECT_EQ(FailureOf([&] { SaveToFile(list, u"out\\page.html", files); }),
            u"Cannot create file \"C:\\work\\out\\page.html\". The file exists");
  EXPECT_EQ(files.pending, u"");
}

// The temporary file cannot take the page's name (a folder of that name, a
// file held open elsewhere): the create failure for the page, no file left.
TEST(SaveToFile, ReplaceFailureRemovesTheTemporaryFile) {
  // createErrors on the page's own name makes the rename of the temporary file fail, with the
  // older page kept if there was one.
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an older file" : "new");
    FakeTextFiles files;
    if (existed) files.files[kPath] = "older page";
    files.createErrors[kPath] = 5;
    files.errorTexts[5] = u"Access is denied.\r\n";
    StringList list;
    list.Add(u"x");
    EXPECT_EQ(FailureOf([&] { SaveToFile(list, kPath, files); }),
              u"Cannot create file \"C:\\work\\template.html\". Access is denied");
    EXPECT_EQ(files.files.size(), existed ? 1u : 0u);
    EXPECT_EQ(files.removed, files.created);
    EXPECT_EQ(files.pending, u"");
  }
}

// The window shows "Stream write error" alone; the file and the system's
// reason travel with it for the command line.
TEST(SaveToFile, WriteFailureCarriesThePageAndTheReason) {
  // One case fails a write through writeLimit; the other fails the flush with code 112. Both
  // expect code 112's text as the reason, so a write stopped by writeLimit carries that code too.
  struct Case {
    const char* name;
    std::optional<size_t> writeLimit;
    std::optional<uint32_t> finishError;
  };
  const Case cases[] = {
      {"a write fails", 3, std::nullopt},
      {"the flush before closing fails", std::nullopt, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextFiles files;
    files.writeLimit = c.writeLimit;
    files.finishError = c.finishError;
    files.errorTexts[112] = u"There is not enough space on the disk.\r\n";
    StringList list;
    list.Add(u"a line longer than three bytes");
    // Message, Path and Reason are checked separately, so the page and the trimmed system text
    // must travel in the Error apart from its message.
    try {
      SaveToFile(list, u"out\\page.html", files);
      ADD_FAILURE() << "no failure raised";
    } catch (const Error& e) {
      EXPECT_EQ(e.Message(), u"Stream write error");
      EXPECT_EQ(e.Path(), u"C:\\work\\out\\page.html");
      EXPECT_EQ(e.Reason(), u"There is not enough space on the disk");
    }
    EXPECT_TRUE(files.files.empty());
  }
}

// The relative name "template.html" must come back as the full kPath.
TEST(LoadFromFile, ReadAndDecodingFailuresCarryTheFile) {
  FakeTextFiles files;
  files.files[kPath] = "\xEF\xBB\xBF\xFF";
  StringList list;
  try {
    LoadFromFile(list, u"template.html", files);
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(),
              u"No mapping for the Unicode character exists in the target multi-byte code page");
    EXPECT_EQ(e.Path(), kPath);
  }
}

// The name is split after the last '\\', '/' or ':', whichever comes last, and the folder part
// keeps its separators as written. A ':' splits even outside a drive letter: "/out/a:b.html" gives
// "/out/a:.b.html.T.ostrivel-tmp".
TEST(TemporaryPathFor, BesideTheFileInTheSameFolder) {
  const std::pair<Text, Text> cases[] = {
      {u"C:\\out\\181208093000.html", u"C:\\out\\.181208093000.html.T.ostrivel-tmp"},
      {u"D:\\181208093000.html", u"D:\\.181208093000.html.T.ostrivel-tmp"},
      {u"C:\\out/p.html", u"C:\\out/.p.html.T.ostrivel-tmp"},
      {u"/out/a\\b/p.html", u"/out/a\\b/.p.html.T.ostrivel-tmp"},
      // On POSIX "\\" belongs to the name: the temporary file is still in /out.
      {u"/out/x\\y.html", u"/out/x\\.y.html.T.ostrivel-tmp"},
      {u"C:p.html", u"C:.p.html.T.ostrivel-tmp"},
      {u"/out/a:b.html", u"/out/a:.b.html.T.ostrivel-tmp"},
      {u"p.html", u".p.html.T.ostrivel-tmp"},
  };
  for (const auto& [path, temporary] : cases) {
    SCOPED_TRACE(Utf8(path));
    EXPECT_EQ(TemporaryPathFor(path, u"T"), temporary);
  }
}

// Blanks, control characters (NUL and 0x1F included) and full stops are cut from the end only. A
// full stop inside the text stays, and the no-break space U+00A0 is not trimmed. An input made
// only of such characters becomes empty.
TEST(TrimErrorText, RemovesTrailingBlanksAndFullStops) {
  const std::pair<Text, Text> cases[] = {
      {u"Access is denied.\r\n", u"Access is denied"},
      {u"Ends. . .  \t", u"Ends"},
      {Text(u"Nul\0\x1F.", 6), u"Nul"},
      {u"a.b", u"a.b"},
      {u"\u00A0kept\u00A0", u"\u00A0kept\u00A0"},
      {u" . ", u""},
      {u"", u""},
  };
  for (const auto& [raw, trimmed] : cases) {
    SCOPED_TRACE(Utf8(raw));
    EXPECT_EQ(TrimErrorText(raw), trimmed);
  }
}

}  // namespace
}  // namespace ostrivel
