// The file-system queries on the in-memory file system: Windows path rules
// (as the Win32 build has them) and POSIX ones, every failure kind, links.

#include "scan/file_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "page/date_value.h"
#include "tests/fake_file_system.h"

namespace ostrivel {
namespace {

using testing::FakeFileSystem;
using testing::FakeNode;
using testing::FakeOp;

// Drives FileQueries against FakeFileSystem, an in-memory file system that follows Windows or
// POSIX path rules, records each call and can be told to fail chosen operations, so that every
// rule and failure kind can be checked without a disk. The tests cover JoinPath, the
// invalid-character set, MakeInt64, the ordered checks of CheckDirectoryPath, the three listings
// and their walk over directory links, LookUpFile, DirectoryWriteTime and FileTimeToLocalDateTime.
// KindOf catches only FsError, so any other exception still fails the test. KindOf and KindName
// together turn a call's outcome into a printable kind name, which lets table rows compare with
// EXPECT_STREQ and name both kinds when they differ.
std::optional<FsErrorKind> KindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FsError& e) {
    return e.Kind();
  }
  return std::nullopt;
}

// Returns a fixed name for each FsErrorKind, or 'none' when no failure occurred. '?' is reached
// only for a value outside the listed enumerators.
const char* KindName(std::optional<FsErrorKind> kind) {
  if (!kind) return "none";
  switch (*kind) {
    case FsErrorKind::SystemError:
      return "SystemError";
    case FsErrorKind::PathTooLong:
      return "PathTooLong";
    case FsErrorKind::PathFormatNotSupported:
      return "PathFormatNotSupported";
    case FsErrorKind::InvalidPath:
      return "InvalidPath";
    case FsErrorKind::PathNotFound:
      return "PathNotFound";
    case FsErrorKind::DateEncodeError:
      return "DateEncodeError";
  }
  return "?";
}

// Converts each Text to UTF-8 so that a failed comparison prints readable strings.
std::vector<std::string> Utf8All(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& t : texts) out.push_back(Utf8(t));
  return out;
}

// Windows joins, as the rows expect. A trailing '\' or '/' on the folder is reused, but a folder
// without one gets '\' even if it uses '/', so 'D:/data' + 'x' gives 'D:/data\x'. A bare drive
// such as 'C:' gets no separator. An empty folder or an empty name yields the other part
// unchanged. A rooted name replaces the folder; a name is rooted when it has a leading separator,
// a colon as its second character, or the long-path prefix. Wildcards pass through unchanged.
TEST(JoinPath, WindowsRules) {
  FakeFileSystem fs(PathStyle::Windows);
  FileQueries q(fs);
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } rows[] = {
      {"D:\\data", "x", "D:\\data\\x"},
      {"D:\\data\\", "x", "D:\\data\\x"},
      {"D:/data", "x", "D:/data\\x"},
      {"D:/data/", "x", "D:/data/x"},
      {"C:\\", "x", "C:\\x"},
      {"C:", "x", "C:x"},
      {"", "x", "x"},
      {"D:\\data", "", "D:\\data"},
      {"D:\\data", "E:\\y", "E:\\y"},
      {"D:\\data", "e:", "e:"},
      {"D:\\data", "\\y", "\\y"},
      {"D:\\data", "/y", "/y"},
      {"D:\\data", "\\\\?\\C:\\y", "\\\\?\\C:\\y"},
      {"D:\\data", "ab:c", "D:\\data\\ab:c"},  // only a second character ":" roots a name
      {"rel", "x", "rel\\x"},
      {"D:\\data", "*", "D:\\data\\*"},
      {"D:\\data", "a?b*", "D:\\data\\a?b*"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " + " + row.name);
    EXPECT_EQ(Utf8(q.JoinPath(U(row.folder), U(row.name))), row.joined);
  }
}

// POSIX joins: only '/' separates and roots. 'C:x' and 'a\b' are plain names appended after '/',
// and the folder 'D:' is an ordinary relative name that receives '/'.
TEST(JoinPath, PosixRules) {
  FakeFileSystem fs(PathStyle::Posix);
  FileQueries q(fs);
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } rows[] = {
      {"/data", "x", "/data/x"},
      {"/data/", "x", "/data/x"},
      {"/", "x", "/x"},
      {"", "x", "x"},
      {"/data", "", "/data"},
      {"/data", "/y", "/y"},
      {"/data", "C:x", "/data/C:x"},
      {"/data", "a\\b", "/data/a\\b"},
      {"D:", "x", "D:/x"},
      {"rel", "x", "rel/x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " + " + row.name);
    EXPECT_EQ(Utf8(q.JoinPath(U(row.folder), U(row.name))), row.joined);
  }
}

// The rows vary only the name's last character. Each rejected character must raise InvalidPath
// with the exact message. Windows rejects control characters and '"', '<', '>' and '|', while
// POSIX rejects only U+0000.
TEST(JoinPath, InvalidCharacterInName) {
  for (PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
    FakeFileSystem fs(style);
    FileQueries q(fs);
    // A POSIX name can hold anything but "/" and U+0000.
    const std::vector<char16_t> invalid =
        style == PathStyle::Windows
            ? std::vector<char16_t>{u'\0', u'\x01', u'\t', u'\x1f', u'"', u'<', u'>', u'|'}
            : std::vector<char16_t>{u'\0'};
    if (style == PathStyle::Posix) {
      EXPECT_NO_THROW(q.JoinPath(u"/x", u"a\x01\t\x1f\n\"<>|"));
    }
    for (char16_t c : invalid) {
      SCOPED_TRACE(static_cast<int>(c));
      Text name = u"a";
      // Appending with += keeps a U+0000 inside the Text. A string literal would end at that
      // character.
      name += c;
      try {
        q.JoinPath(u"D:\\x", name);
        ADD_FAILURE() << "no failure";
      } catch (const FsError& e) {
        EXPECT_EQ(e.Kind(), FsErrorKind::InvalidPath);
        EXPECT_EQ(e.Message(), u"Invalid characters in path");
      }
    }
    // Not in the set: they pass.
    EXPECT_NO_THROW(q.JoinPath(u"x", u"*?:/\\ ,;=[]{}'`~!@#$%^&()+"));
  }
}

// Scans the whole 16-bit range. Under the default rules exactly 36 characters are invalid, and the
// wildcards, ':', both separators and space are not among them. Under PathStyle::Posix, only
// U+0000 is invalid.
TEST(InvalidPathChar, TheSet) {
  int count = 0;
  for (int c = 0; c < 0x10000; ++c) {
    if (IsInvalidPathChar(static_cast<char16_t>(c))) ++count;
  }
  EXPECT_EQ(count, 36);
  for (char16_t c : {u'*', u'?', u':', u'/', u'\\', u' '}) EXPECT_FALSE(IsInvalidPathChar(c));
  for (int c = 0; c < 0x10000; ++c) {
    EXPECT_EQ(IsInvalidPathChar(static_cast<char16_t>(c), PathStyle::Posix), c == 0);
  }
}

// The high 32 bits come first and the low 32 bits second, and the result reads the combined 64
// bits as a signed value. High 1 with low 0 gives 2^32, high 0x7fffffff with low all ones gives
// INT64_MAX, and all bits set gives -1.
TEST(MakeInt64, Halves) {
  EXPECT_EQ(MakeInt64(1, 0), 4294967296);
  EXPECT_EQ(MakeInt64(0, 4294967295u), 4294967295);
  EXPECT_EQ(MakeInt64(0, 0), 0);
  EXPECT_EQ(MakeInt64(0x7fffffff, 0xffffffffu), INT64_MAX);
  EXPECT_EQ(MakeInt64(0xffffffffu, 0xffffffffu), -1);
}

// A folder of the given length (in units) below D:\, made in the fake.
Text PathOfLength(size_t length, const Text& start = u"D:\\") {
  Text path = start;
  // While more than 100 units remain, the loop adds 99 'p's and a separator, then fills the rest
  // exactly, so the result is exactly length units. For example, length 247 from 'D:\' (3 units)
  // goes 103, 203, then 44 'p's make 247. A start that is already long enough is returned
  // unchanged.
  while (path.size() < length) {
    const size_t room = length - path.size();
    if (room <= 100) {
      path += Text(room, u'p');
    } else {
      path += Text(99, u'p') + u"\\";
    }
  }
  return path;
}

// The rows follow the order of the checks. Length comes first: 247 passes and 248 fails, but after
// '\\?\' a long path only turns out missing. Next comes a colon anywhere but the drive position,
// then blank paths and invalid characters, then existence. Files, dangling links and links to
// files all count as missing. Case and a trailing separator or '/' do not matter.
TEST(CheckDirectoryPath, WindowsChecksInOrder) {
  FakeFileSystem fs(PathStyle::Windows);
  fs.AddDirectory(u"D:\\data");
  fs.AddFile(u"D:\\data\\file.txt");
  fs.AddLink(u"D:\\dirlink", u"D:\\data");
  // The directory attribute makes the dangling link look like a directory link, yet it must still
  // fail because its target is missing.
  fs.AddLink(u"D:\\dangling", u"D:\\gone").extraAttributes = kAttrDirectory;
  fs.AddLink(u"D:\\filelink", u"D:\\data\\file.txt");
  fs.AddDirectory(PathOfLength(247));
  fs.AddDirectory(u"D:\\a");
  FileQueries q(fs);
  using K = FsErrorKind;
  const struct {
    Text path;
    std::optional<K> kind;
  } rows[] = {
      {u"D:\\data", std::nullopt},
      {u"d:\\DATA\\", std::nullopt},
      {u"D:/data", std::nullopt},
      {u"\\\\?\\D:\\data", std::nullopt},
      {u"D:\\dirlink", std::nullopt},
      {PathOfLength(247), std::nullopt},
      {PathOfLength(248), K::PathTooLong},
      {u"\\\\?\\" + PathOfLength(300), K::PathNotFound},
      {u"\\\\?\\UNC\\" + PathOfLength(300, u""), K::PathNotFound},
      // The length check comes before everything else.
      {PathOfLength(248) + u":|", K::PathTooLong},
      {u"D:\\a:b", K::PathFormatNotSupported},
      {u":", K::PathFormatNotSupported},
      {u"1:\\x", K::PathFormatNotSupported},
      {u"\\\\?\\D:\\a", std::nullopt},
      {u"\\\\?\\D:\\a:b", K::PathFormatNotSupported},
      {u"\\\\?\\UNC\\D:x", K::PathNotFound},  // a drive colon right after the prefix passes
      {u"\\\\?\\UNC\\srv\\a:b", K::PathFormatNotSupported},
      {u"   :", K::PathFormatNotSupported},  // not blank: the colon check meets it first
      {u"D:\\a|b:c", K::PathFormatNotSupported},
      {u"", K::InvalidPath},
      {u"   ", K::InvalidPath},
      {u" \t\r\n", K::InvalidPath},
      {u"D:\\a\tb", K::InvalidPath},
      {u"D:\\a|b", K::InvalidPath},
      {u"D:\\a\"b", K::InvalidPath},
      {u"D:\\<a>", K::InvalidPath},
      {u"D:\\a*b", K::PathNotFound},  // '*' and '?' are no invalid characters
      {u"D:\\missing", K::PathNotFound},
      {u"Q:\\data", K::PathNotFound},
      {u"D:\\data\\file.txt", K::PathNotFound},
      {u"D:\\data\\file.txt\\x", K::PathNotFound},
      {u"D:\\dangling", K::PathNotFound},
      {u"D:\\filelink", K::PathNotFound},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(row.path));
    const auto kind = KindOf([&] { q.CheckDirectoryPath(row.path); });
    EXPECT_STREQ(KindName(kind), KindName(row.kind));
  }
}

// The rows fix the message text for four of the failure kinds.
TEST(CheckDirectoryPath, Messages) {
  FakeFileSystem fs;
  FileQueries q(fs);
  const struct {
    Text path;
    const char* message;
  } rows[] = {
      {PathOfLength(300), "The specified path is too long"},
      {u"D:\\a:b", "The path format is not supported"},
      {u"  ", "Invalid characters in path"},
      {u"D:\\nothing", "The specified path was not found"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    try {
      q.CheckDirectoryPath(row.path);
      ADD_FAILURE() << "no failure";
    } catch (const FsError& e) {
      EXPECT_EQ(Utf8(e.Message()), row.message);
    }
  }
}

// Only the seven codes marked false turn a failed attribute read into PathNotFound. Any other code
// lets the check pass, even though nothing exists at D:\missing.
TEST(CheckDirectoryPath, AttributeErrorsThatMeanNothingIsThere) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\data");
  FileQueries q(fs);
  const struct {
    uint32_t error;
    bool exists;
  } rows[] = {
      {kErrorFileNotFound, false},
      {kErrorPathNotFound, false},
      {kErrorNotReady, false},
      {kErrorBadNetPath, false},
      {kErrorBadNetName, false},
      {kErrorInvalidName, false},
      {kErrorBadPathname, false},
      {kErrorAccessDenied, true},
      {kErrorSharingViolation, true},
      {kErrorFilenameExcedRange, true},
      {1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    // Failures are cleared on each pass so that only this row's error code is injected.
    fs.ClearFailures();
    // Even a path with nothing there counts as existing for "other" errors.
    fs.Fail(FakeOp::GetAttributes, u"D:\\missing", row.error);
    const auto kind = KindOf([&] { q.CheckDirectoryPath(u"D:\\missing"); });
    EXPECT_STREQ(KindName(kind), row.exists ? "none" : "PathNotFound");
  }
}

// Only a link is opened through to its target, and a plain directory costs no open. A failing open
// on the link gives PathNotFound, even with access denied, which the attribute check treats as
// existing.
TEST(CheckDirectoryPath, LinkIsOpenedOnlyWhenItIsOne) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\data");
  fs.AddLink(u"D:\\link", u"D:\\data");
  FileQueries q(fs);
  q.CheckDirectoryPath(u"D:\\data");
  EXPECT_EQ(fs.CallCount(FakeOp::OpenFollowingLinks), 0);
  q.CheckDirectoryPath(u"D:\\link");
  EXPECT_EQ(fs.CallCount(FakeOp::OpenFollowingLinks, u"D:\\link"), 1);
  // A link whose open fails counts as missing.
  fs.Fail(FakeOp::OpenFollowingLinks, u"D:\\link", kErrorAccessDenied);
  EXPECT_STREQ(KindName(KindOf([&] { q.CheckDirectoryPath(u"D:\\link"); })), "PathNotFound");
}

// POSIX checks have no colon rule and no long-path prefix, and names are case-sensitive. The
// length limit counts UTF-8 bytes: 4094 ASCII units plus the two-byte U+00E9 make 4095 units but
// 4096 bytes, which is one past the 4095 that still pass.
TEST(CheckDirectoryPath, PosixRules) {
  FakeFileSystem fs(PathStyle::Posix);
  fs.AddDirectory(u"/data");
  fs.AddFile(u"/data/file");
  fs.AddDirectory(u"/a:b");
  FileQueries q(fs);
  Text long4095 = u"/";
  while (long4095.size() < 4095) long4095 += u"q";
  Text long4096 = long4095 + u"q";
  // U+00E9 is two bytes: the limit counts what the system gets.
  Text longBytes = long4095.substr(0, 4094) + u"\u00e9";
  using K = FsErrorKind;
  const struct {
    Text path;
    std::optional<K> kind;
  } rows[] = {
      {u"/data", std::nullopt},
      {u"/data/", std::nullopt},
      {u"/a:b", std::nullopt},        // no colon rule
      {u"C:\\x:y", K::PathNotFound},  // "\" and ":" are plain characters
      {u"/DATA", K::PathNotFound},    // names are case-sensitive
      {long4095, K::PathNotFound},
      {long4096, K::PathTooLong},
      {longBytes, K::PathTooLong},
      {u"\\\\?\\" + long4096, K::PathTooLong},  // no long-path prefix
      {u"", K::InvalidPath},
      {u"  ", K::InvalidPath},
      {u"/da|ta", K::PathNotFound},  // "|" is a plain character
      {Text(u"/da\0ta", 7), K::InvalidPath},
      {u"/data/file", K::PathNotFound},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(row.path).substr(0, 40));
    const auto kind = KindOf([&] { q.CheckDirectoryPath(row.path); });
    EXPECT_STREQ(KindName(kind), KindName(row.kind));
  }
}

// The tree of the worked catalogue example, with a few files.
void AddExampleTree(FakeFileSystem& fs) {
  // The expected listings below follow the order of these calls, not sorted order. 'A' exists only
  // because 'A\c' is added.
  fs.AddDirectory(u"D:\\data");
  fs.AddDirectory(u"D:\\data\\b");
  fs.AddFile(u"D:\\data\\one.txt", 1);
  fs.AddDirectory(u"D:\\data\\Ab");
  fs.AddDirectory(u"D:\\data\\A\\c");
  fs.AddFile(u"D:\\data\\A\\two.txt", 2);
  fs.AddDirectory(u"D:\\data\\9");
  fs.AddDirectory(u"D:\\data\\10");
  fs.AddFile(u"D:\\data\\three.txt", 3);
}

// A folder's contents follow it before its next sibling is listed. Once a call returns, no search
// may remain open.
TEST(Listings, DepthFirstPreOrderInSearchOrder) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  FileQueries q(fs);
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"D:\\data")),
            (std::vector<std::string>{"D:\\data\\b", "D:\\data\\Ab", "D:\\data\\A",
                                      "D:\\data\\A\\c", "D:\\data\\9", "D:\\data\\10"}));
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u"D:\\data")),
            (std::vector<std::string>{"D:\\data\\b", "D:\\data\\Ab", "D:\\data\\A", "D:\\data\\9",
                                      "D:\\data\\10"}));
  EXPECT_EQ(Utf8All(q.ListFiles(u"D:\\data")),
            (std::vector<std::string>{"D:\\data\\one.txt", "D:\\data\\three.txt"}));
  EXPECT_EQ(Utf8All(q.ListFiles(u"D:\\data\\A")),
            (std::vector<std::string>{"D:\\data\\A\\two.txt"}));
  EXPECT_TRUE(q.ListFiles(u"D:\\data\\b").empty());
  EXPECT_TRUE(q.ListAllDirectories(u"D:\\data\\A\\c").empty());
  EXPECT_EQ(fs.OpenSearches(), 0);
  // data, A and c nest three deep, so three searches are open at the deepest point of the walk.
  EXPECT_EQ(fs.MaxOpenSearches(), 3);  // one per level the walk is inside
  // Nothing but searches during the walk itself.
  fs.ClearCalls();
  q.ListAllDirectories(u"D:\\data");
  for (const auto& call : fs.Calls()) {
    SCOPED_TRACE(Utf8(call.path));
    EXPECT_TRUE(call.op == FakeOp::SearchFolder || call.op == FakeOp::SearchNext ||
                call.op == FakeOp::FullPath || call.op == FakeOp::GetAttributes);
  }
}

// Results keep the folder exactly as written, including its case, '/' and '\\?\', and add only a
// separator and the name. 'C:' stands for C's current directory, here C:\work, so it gives 'C:x'.
// 'x\..' gives 'x\..\x'.
TEST(Listings, ResultsBeginWithTheFolderAsGiven) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  fs.AddDirectory(u"C:\\Windows");
  fs.AddDirectory(u"C:\\work\\x");
  fs.SetCurrentDirectory(u"C:\\work");
  FileQueries q(fs);
  const struct {
    const char* folder;
    const char* first;
  } rows[] = {
      {"D:\\data", "D:\\data\\b"}, {"D:\\data\\", "D:\\data\\b"},
      {"D:/data", "D:/data\\b"},   {"d:\\DATA", "d:\\DATA\\b"},
      {"C:\\", "C:\\Windows"},     {"C:", "C:x"},
      {"x\\..", "x\\..\\x"},       {"\\\\?\\D:\\data", "\\\\?\\D:\\data\\b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    const auto subdirectories = q.ListSubdirectories(U(row.folder));
    ASSERT_FALSE(subdirectories.empty());
    EXPECT_EQ(Utf8(subdirectories[0]), row.first);
    EXPECT_EQ(Utf8(q.ListAllDirectories(U(row.folder))[0]), row.first);
  }
  // A relative folder gives relative paths.
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"x")), std::vector<std::string>{});
  // Once y is added, the relative start yields the relative path 'x\y'.
  fs.AddDirectory(u"C:\\work\\x\\y");
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"x")), std::vector<std::string>{"x\\y"});
}

// Hidden and system folders and read-only files are listed like any others. A link to a directory
// is listed with the directories and entered. Links to a file or to nothing are listed with the
// files.
TEST(Listings, DotEntriesNeverAppearAndNothingIsSkippedForItsAttributes) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\t\\hidden").extraAttributes = 0x2 | 0x4;  // hidden, system
  fs.AddFile(u"D:\\t\\ro.txt").extraAttributes = 0x1;
  fs.AddLink(u"D:\\t\\filelink", u"D:\\t\\ro.txt");
  fs.AddLink(u"D:\\t\\dangling", u"D:\\t\\gone");
  fs.AddDirectory(u"D:\\elsewhere\\inside");
  fs.AddLink(u"D:\\t\\dirlink", u"D:\\elsewhere");
  FileQueries q(fs);
  EXPECT_EQ(
      Utf8All(q.ListAllDirectories(u"D:\\t")),
      (std::vector<std::string>{"D:\\t\\hidden", "D:\\t\\dirlink", "D:\\t\\dirlink\\inside"}));
  EXPECT_EQ(Utf8All(q.ListFiles(u"D:\\t")),
            (std::vector<std::string>{"D:\\t\\ro.txt", "D:\\t\\filelink", "D:\\t\\dangling"}));
  // The hidden folder has no children, so any entry listed from it is a failure.
  for (const auto& p : q.ListAllDirectories(u"D:\\t\\hidden")) ADD_FAILURE() << Utf8(p);
}

// Each row must fail the same way in all three listings. The empty path is the one row whose kind,
// SystemError, differs from what CheckDirectoryPath gives it.
TEST(Listings, Failures) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  fs.AddLink(u"D:\\dangling", u"D:\\gone");
  FileQueries q(fs);
  using K = FsErrorKind;
  const struct {
    Text path;
    K kind;
  } rows[] = {
      {u"", K::SystemError},  // the platform refuses to make it absolute
      {u"   ", K::InvalidPath},
      {PathOfLength(248), K::PathTooLong},
      {u"D:\\data:x", K::PathFormatNotSupported},
      {u"D:\\da|ta", K::InvalidPath},
      {u"D:\\da\tta", K::InvalidPath},
      {u"D:\\nothing", K::PathNotFound},
      {u"D:\\data\\one.txt", K::PathNotFound},
      {u"D:\\dangling", K::PathNotFound},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf8(row.path).substr(0, 40));
    EXPECT_STREQ(KindName(KindOf([&] { q.ListAllDirectories(row.path); })), KindName(row.kind));
    EXPECT_STREQ(KindName(KindOf([&] { q.ListSubdirectories(row.path); })), KindName(row.kind));
    EXPECT_STREQ(KindName(KindOf([&] { q.ListFiles(row.path); })), KindName(row.kind));
  }
  // Failed listings must still close every search they opened.
  EXPECT_EQ(fs.OpenSearches(), 0);
}

// A real error from the absolute-form step surfaces as SystemError with the platform's message.
TEST(Listings, AbsoluteFormErrorTest) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  FileQueries q(fs);
  fs.Fail(FakeOp::FullPath, u"D:\\data", kErrorAccessDenied);
  try {
    q.ListAllDirectories(u"D:\\data");
    ADD_FAILURE() << "no failure";
  } catch (const FsError& e) {
    EXPECT_EQ(e.Kind(), FsErrorKind::SystemError);
    EXPECT_EQ(e.Message(), u"Fake error 5");
  }
  // ERROR_FILE_NOT_FOUND left behind is no failure.
  fs.Fail(FakeOp::FullPath, u"D:\\data", kErrorFileNotFound);
  // With only the not-found code left behind, the directory listings still walk the given folder:
  // six folders in all and five direct children.
  EXPECT_EQ(q.ListAllDirectories(u"D:\\data").size(), 6u);
  EXPECT_EQ(q.ListSubdirectories(u"D:\\data").size(), 5u);
  // ListFiles checks the absolute form, which is now empty.
  EXPECT_STREQ(KindName(KindOf([&] { q.ListFiles(u"D:\\data"); })), "InvalidPath");
}

// The relative name is short, but its absolute form is 248 units. ListSubdirectories checks the
// name as given and passes, while ListFiles checks the absolute form and fails.
TEST(Listings, FilesCheckTheAbsoluteFormDirectoriesTheGivenOne) {
  FakeFileSystem fs;
  // A relative folder whose absolute form is 248 units long.
  const Text absolute = PathOfLength(248, u"C:\\");
  fs.AddDirectory(absolute);
  fs.AddFile(absolute + u"\\f");
  // The current directory is everything before the last separator, so the relative name is just
  // the final component.
  const size_t cut = absolute.rfind(u'\\');
  fs.SetCurrentDirectory(absolute.substr(0, cut));
  const Text relative = absolute.substr(cut + 1);
  FileQueries q(fs);
  EXPECT_NO_THROW(q.ListSubdirectories(relative));
  EXPECT_STREQ(KindName(KindOf([&] { q.ListFiles(relative); })), "PathTooLong");
}

TEST(Listings, FoldersThatCannotBeSearched) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  fs.AddDirectory(u"D:\\data\\A\\c\\deep");
  fs.AddDirectory(u"D:\\denied\\x");
  fs.Node(u"D:\\denied")->denySearch = true;
  fs.Node(u"D:\\data\\A")->denySearch = true;
  FileQueries q(fs);
  // The top folder refuses: an empty list, no failure.
  EXPECT_TRUE(q.ListAllDirectories(u"D:\\denied").empty());
  EXPECT_TRUE(q.ListFiles(u"D:\\denied").empty());
  // A subfolder refuses: it is listed, its contents are missing.
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"D:\\data")),
            (std::vector<std::string>{"D:\\data\\b", "D:\\data\\Ab", "D:\\data\\A", "D:\\data\\9",
                                      "D:\\data\\10"}));
  // The search fails part-way: what came before stays.
  fs.Node(u"D:\\data\\A")->denySearch = false;
  // Failing the next-entry step for A's search pattern, the folder plus '\*', stops A's search.
  // Nothing A holds is kept.
  fs.Fail(FakeOp::SearchNext, u"D:\\data\\A\\*", kErrorAccessDenied);
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u"D:\\data\\A")), std::vector<std::string>{});
  fs.ClearFailures();
  fs.Fail(FakeOp::SearchNext, u"D:\\data\\*", kErrorAccessDenied);
  // "." of D:\data came first, and nothing after it.
  EXPECT_TRUE(q.ListAllDirectories(u"D:\\data").empty());
}

// Folders nest in 11-unit steps until the path passes 320 units. A folder is expected only while
// its search pattern, path plus '\*', stays under 260 units. The last expected folder is 249
// units, and the next, at 260 units, is listed too, although its own search is refused.
TEST(Listings, DeepTreeStopsWhereThePlatformRefusesTheSearch) {
  FakeFileSystem fs;
  Text path = u"D:\\deep";
  fs.AddDirectory(path);
  std::vector<Text> expected;
  while (path.size() < 320) {
    path += u"\\0123456789";
    fs.AddDirectory(path);
    if (path.size() + 2 < 260) expected.push_back(path);  // its search "path\*" still fits
  }
  FileQueries q(fs);
  const auto all = q.ListAllDirectories(u"D:\\deep");
  // Paths of 248 units and more are listed like any other, down to the level
  // below the last folder the platform still searches.
  ASSERT_EQ(all.size(), expected.size() + 1);
  EXPECT_GE(all.back().size(), 248u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(all[i], expected[i]);
}

// Mended: a name that cannot be a part of a path leaves out that one entry and
// what is below it; the rest of the listing stays.
TEST(Listings, EntriesWithNamesThatCannotBeJoinedAreLeftOut) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\t\\before");
  fs.AddDirectory(u"D:\\t\\bad|dir\\below");
  fs.AddDirectory(u"D:\\t\\ctrl\x01");
  fs.AddDirectory(u"D:\\t\\deeper\\q\"uote");
  fs.AddDirectory(u"D:\\t\\deeper\\fine");
  fs.AddFile(u"D:\\t\\bad<file>.txt");
  fs.AddFile(u"D:\\t\\good.txt");
  fs.AddDirectory(u"D:\\t\\after");
  // Wine reports Linux names verbatim: one with a separator or a drive colon
  // would be joined into a different path (or a rooted one).
  fs.Node(u"D:\\t\\before")->children.push_back(std::make_unique<FakeNode>());
  // A child pushed straight onto the node skips AddDirectory, so its name can contain separators
  // and colons as given.
  FakeNode& sneaky = *fs.Node(u"D:\\t\\before")->children.back();
  sneaky.kind = FakeNode::Kind::Directory;
  sneaky.name = u"..\\..";
  for (const char16_t* odd : {u"\\rooted", u"c:x", u"a/b"}) {
    fs.Node(u"D:\\t\\after")->children.push_back(std::make_unique<FakeNode>());
    fs.Node(u"D:\\t\\after")->children.back()->kind = FakeNode::Kind::Directory;
    fs.Node(u"D:\\t\\after")->children.back()->name = odd;
  }
  FileQueries q(fs);
  // Every name with an invalid character, a separator, a drive colon, or '..\..' is dropped along
  // with everything below it. bad|dir is never searched, ctrl and q"uote vanish, before keeps no
  // children, and after keeps none of its three.
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"D:\\t")),
            (std::vector<std::string>{"D:\\t\\before", "D:\\t\\deeper", "D:\\t\\deeper\\fine",
                                      "D:\\t\\after"}));
  EXPECT_EQ(Utf8All(q.ListFiles(u"D:\\t")), std::vector<std::string>{"D:\\t\\good.txt"});
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u"D:\\t")),
            (std::vector<std::string>{"D:\\t\\before", "D:\\t\\deeper", "D:\\t\\after"}));
  EXPECT_EQ(fs.CallCount(FakeOp::SearchFolder, u"D:\\t\\bad|dir\\*"), 0);
}

// In POSIX listings, '\' and ':' are ordinary name characters and a trailing '/' on the folder is
// not doubled. '/' lists eight folders with /data first, and '.' and 'x/..' stay verbatim in front
// of each name.
TEST(Listings, PosixStyle) {
  FakeFileSystem fs(PathStyle::Posix);
  fs.AddDirectory(u"/data/b");
  fs.AddDirectory(u"/data/A/c");
  fs.AddDirectory(u"/data/back\\slash");
  fs.AddDirectory(u"/data/co:lon");
  fs.AddFile(u"/data/f");
  fs.AddDirectory(u"/work/x");
  fs.SetCurrentDirectory(u"/work");
  FileQueries q(fs);
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"/data")),
            (std::vector<std::string>{"/data/b", "/data/A", "/data/A/c", "/data/back\\slash",
                                      "/data/co:lon"}));
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u"/data/")),
            (std::vector<std::string>{"/data/b", "/data/A", "/data/back\\slash", "/data/co:lon"}));
  EXPECT_EQ(Utf8All(q.ListFiles(u"/data")), std::vector<std::string>{"/data/f"});
  EXPECT_EQ(q.ListAllDirectories(u"/").size(), 8u);
  EXPECT_EQ(Utf8(q.ListAllDirectories(u"/")[0]), "/data");
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u".")), std::vector<std::string>{"./x"});
  EXPECT_EQ(Utf8All(q.ListSubdirectories(u"x/..")), std::vector<std::string>{"x/../x"});
}

// An exception that is not an FsError, thrown from the nested search of c, passes out of the walk.
// Every open search at every level must still be closed.
TEST(Listings, FailureInsideTheWalkClosesEverySearch) {
  FakeFileSystem fs;
  AddExampleTree(fs);
  FileQueries q(fs);
  fs.beforeCall = [](FakeOp op, const Text& path) {
    if (op == FakeOp::SearchFolder && path == u"D:\\data\\A\\c\\*") throw std::runtime_error("x");
  };
  EXPECT_THROW(q.ListAllDirectories(u"D:\\data"), std::runtime_error);
  EXPECT_EQ(fs.OpenSearches(), 0);
}

// Mended: a directory link back to its own folder or above is reported but not entered.
TEST(DirectoryLinks, LinksUpwardAreListedButNotEntered) {
  // Both fake modes must give the same listing and the same call counts.
  for (bool searchReportsIds : {false, true}) {
    SCOPED_TRACE(searchReportsIds ? "ids from the search" : "ids asked for");
    FakeFileSystem fs;
    fs.SetSearchReportsIds(searchReportsIds);
    fs.AddDirectory(u"D:\\top\\root\\sub\\leaf");
    fs.AddLink(u"D:\\top\\root\\sub\\self", u"D:\\top\\root\\sub");
    fs.AddLink(u"D:\\top\\root\\sub\\parent", u"D:\\top\\root");
    fs.AddLink(u"D:\\top\\root\\sub\\above", u"D:\\top");
    fs.AddLink(u"D:\\top\\root\\sub\\drive", u"D:\\");
    fs.AddDirectory(u"D:\\top\\other\\o");
    fs.AddLink(u"D:\\top\\root\\sideways", u"D:\\top\\other");
    fs.AddLink(u"D:\\top\\root\\down", u"D:\\top\\root\\sub\\leaf");
    // Above a link's target, though not above anything the walk went through.
    fs.AddDirectory(u"D:\\x\\y\\o");
    fs.AddLink(u"D:\\top\\root\\far", u"D:\\x\\y");
    fs.AddLink(u"D:\\x\\y\\o\\out", u"D:\\x");
    FileQueries q(fs);
    // self, parent, above and drive lead to the start or higher and are listed without contents.
    // sideways and far lead out of the tree and are entered. out leads to D:\x, which is above
    // far's target D:\x\y, so it is not entered.
    EXPECT_EQ(
        Utf8All(q.ListAllDirectories(u"D:\\top\\root")),
        (std::vector<std::string>{
            "D:\\top\\root\\sub", "D:\\top\\root\\sub\\leaf", "D:\\top\\root\\sub\\self",
            "D:\\top\\root\\sub\\parent", "D:\\top\\root\\sub\\above", "D:\\top\\root\\sub\\drive",
            "D:\\top\\root\\sideways", "D:\\top\\root\\sideways\\o", "D:\\top\\root\\down",
            "D:\\top\\root\\far", "D:\\top\\root\\far\\o", "D:\\top\\root\\far\\o\\out"}));
    EXPECT_EQ(fs.OpenSearches(), 0);
    // Only links are asked where they lead, each once, and the start once a
    // link is met; folders that are not links are never asked anything.
    EXPECT_EQ(fs.CallCount(FakeOp::FinalPath, u"D:\\top\\root"), 1);
    EXPECT_EQ(fs.CallCount(FakeOp::FinalPath, u"D:\\top\\root\\sub\\self"), 1);
    EXPECT_EQ(fs.CallCount(FakeOp::FinalPath, u"D:\\top\\root\\sub"), 0);
    EXPECT_EQ(fs.CallCount(FakeOp::FinalPath, u"D:\\top\\root\\sub\\leaf"), 0);
    // The start once plus each of the eight links once gives nine FinalPath calls.
    EXPECT_EQ(fs.CallCount(FakeOp::FinalPath), 9);
    EXPECT_EQ(fs.CallCount(FakeOp::Identity), 0);
  }
}

// Each of the eight links leads to a or r, both above b, so none is entered. Only r, a and b are
// searched, which makes 3 searches, and 10 entries are listed: a, b and the eight links.
TEST(DirectoryLinks, ManyLinksUpwardInOneFolderStayLinear) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\r\\a\\b");
  for (int i = 0; i < 8; ++i) {
    fs.AddLink(u"D:\\r\\a\\b\\up" + Decimal(i), i % 2 ? u"D:\\r\\a" : u"D:\\r");
  }
  FileQueries q(fs);
  EXPECT_EQ(q.ListAllDirectories(u"D:\\r").size(), 10u);
  EXPECT_EQ(fs.CallCount(FakeOp::SearchFolder), 3);
}

TEST(DirectoryLinks, StartReachedThroughALinkAndIdentityFailures) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\real\\inner\\x");
  fs.AddLink(u"D:\\real\\inner\\x\\toReal", u"D:\\real");
  fs.AddLink(u"C:\\alias", u"D:\\real\\inner");
  fs.AddLink(u"D:\\real\\inner\\x\\unknown", u"D:\\real\\inner\\x");
  // The failure is set on the path as the walk spells it, under C:\alias, not on the link's D:
  // path.
  fs.Fail(FakeOp::Identity, u"C:\\alias\\x\\unknown");
  FileQueries q(fs);
  // D:\real is above the start's final path, though not above C:\alias.
  // A link whose identity cannot be read is not entered either.
  EXPECT_EQ(
      Utf8All(q.ListAllDirectories(u"C:\\alias")),
      (std::vector<std::string>{"C:\\alias\\x", "C:\\alias\\x\\toReal", "C:\\alias\\x\\unknown"}));
}

// Reverses every node's children recursively, so each search in the fake reports a folder's
// entries in the opposite order.
void ReverseSearchOrder(FakeNode& node) {
  std::reverse(node.children.begin(), node.children.end());
  for (auto& child : node.children) ReverseSearchOrder(*child);
}

// Each physical folder's contents are listed once, whatever order the
// searches report entries in: links into the tree, back up, or to a folder
// already entered are listed, not entered; a folder out of the tree is
// entered through one link only (the first by path), and a folder entered
// through a link is not entered again when a later link's folder holds it.
TEST(DirectoryLinks, EachPhysicalFolderOnceWhateverTheSearchOrder) {
  for (PathStyle style : {PathStyle::Posix, PathStyle::Windows}) {
    const bool windows = style == PathStyle::Windows;
    SCOPED_TRACE(windows ? "Windows" : "POSIX");
    // Maps a POSIX-spelled path to the current style, for example '/t/root' to 'D:\t\root' under
    // Windows.
    auto p = [&](std::string path) {
      if (!windows) return U(path);
      std::replace(path.begin(), path.end(), '/', '\\');
      return U("D:" + path);
    };
    std::vector<std::string> listings[2];
    std::vector<std::string> unentered[2];
    for (int reversed = 0; reversed < 2; ++reversed) {
      FakeFileSystem fs(style);
      fs.AddDirectory(p("/t/root/a/real/x"));
      fs.AddLink(p("/t/root/a/real/x/self"), p("/t/root/a/real/x"));
      fs.AddLink(p("/t/root/link1"), p("/t/root/a/real"));  // into the tree
      fs.AddDirectory(p("/t/root/b"));
      fs.AddLink(p("/t/root/b/y1"), p("/o/p"));  // out of the tree, first by path
      fs.AddLink(p("/t/root/z1"), p("/o/p"));    // the same folder again
      fs.AddLink(p("/t/root/z2"), p("/o/p/q"));  // below it
      fs.AddDirectory(p("/o/p/q"));
      fs.AddLink(p("/o/p/q/inner"), p("/o"));  // above the folder it was entered through
      fs.AddLink(p("/t/root/n"), p("/k"));
      fs.AddLink(p("/k/up"), p("/o"));  // holds /o/p, entered already
      fs.AddDirectory(p("/o/other"));
      fs.AddLink(p("/k/top"), p("/t"));  // above the start
      if (reversed) ReverseSearchOrder(*fs.Node(p("/")));
      FileQueries q(fs);
      WalkReport report;
      // report.notEntered collects the directory links that were listed but not entered. It is
      // sorted because only its contents must match.
      listings[reversed] = Utf8All(q.ListAllDirectories(p("/t/root"), WalkOptions{}, &report));
      unentered[reversed] = Utf8All(report.notEntered);
      std::sort(unentered[reversed].begin(), unentered[reversed].end());
      EXPECT_EQ(fs.OpenSearches(), 0);
    }
    std::vector<std::string> want;
    // Traced: y1 reaches /o/p first, so z1 (the same folder) and z2 (below it) stay unentered.
    // n/up reaches /o for the first time and is entered, but its p was already entered through y1,
    // so only other is new.
    for (const char* path :
         {"/t/root/a", "/t/root/a/real", "/t/root/a/real/x", "/t/root/a/real/x/self",
          "/t/root/link1", "/t/root/b", "/t/root/b/y1", "/t/root/b/y1/q", "/t/root/b/y1/q/inner",
          "/t/root/z1", "/t/root/z2", "/t/root/n", "/t/root/n/up", "/t/root/n/up/p",
          "/t/root/n/up/other", "/t/root/n/top"}) {
      want.push_back(Utf8(p(path)));
    }
    // Pre-order in search order: a link's contents follow it.
    EXPECT_EQ(listings[0], want);
    std::sort(listings[0].begin(), listings[0].end());
    std::sort(listings[1].begin(), listings[1].end());
    // Across the two search orders, the sequence may change but the set of listed paths may not.
    EXPECT_EQ(listings[1], listings[0]);
    std::vector<std::string> wantUnentered;
    for (const char* path : {"/t/root/a/real/x/self", "/t/root/link1", "/t/root/b/y1/q/inner",
                             "/t/root/z1", "/t/root/z2", "/t/root/n/up/p", "/t/root/n/top"}) {
      wantUnentered.push_back(Utf8(p(path)));
    }
    std::sort(wantUnentered.begin(), wantUnentered.end());
    EXPECT_EQ(unentered[0], wantUnentered);
    EXPECT_EQ(unentered[1], wantUnentered);
  }
}

// With links never entered (as find -P and du -P walk), every directory
// link is listed and left out, the start's own kind aside.
TEST(DirectoryLinks, PhysicalWalkEntersNoLink) {
  FakeFileSystem fs(PathStyle::Posix);
  fs.AddDirectory(u"/t/root/a");
  fs.AddDirectory(u"/o/inside");
  fs.AddLink(u"/t/root/out", u"/o");
  fs.AddLink(u"/t/root/a/side", u"/t/root");
  fs.AddLink(u"/alias", u"/t/root");
  FileQueries q(fs);
  WalkReport report;
  // WalkOptions{false} stops links from being entered. /alias itself is still walked, but out and
  // side are listed and reported unentered, and no FinalPath call is made.
  EXPECT_EQ(Utf8All(q.ListAllDirectories(u"/alias", WalkOptions{false}, &report)),
            (std::vector<std::string>{"/alias/a", "/alias/a/side", "/alias/out"}));
  EXPECT_EQ(Utf8All(report.notEntered), (std::vector<std::string>{"/alias/a/side", "/alias/out"}));
  EXPECT_EQ(fs.CallCount(FakeOp::FinalPath), 0);
}

// LookUpFile matches case-insensitively. It returns the name as stored, the full 64-bit size and
// the write time. A link gives its own entry (size 0, time 42), not its target's. A relative path
// is made absolute first and then costs one FindEntry on the absolute path.
TEST(LookUpFile, Entries) {
  FakeFileSystem fs;
  fs.AddFile(u"D:\\data\\Big.bin", 5000000000ULL, 123456789);
  fs.AddLink(u"D:\\data\\link", u"D:\\data\\Big.bin", 42);
  fs.AddFile(u"D:\\data\\ghost.txt").ghost = true;
  fs.AddDirectory(u"D:\\data\\dir", 77);
  fs.SetCurrentDirectory(u"D:\\data");
  FileQueries q(fs);
  FileEntry e;
  ASSERT_TRUE(q.LookUpFile(u"D:\\data\\big.BIN", e));
  EXPECT_EQ(e.Name, u"Big.bin");  // the name as the search reports it
  EXPECT_EQ(e.Size, 5000000000LL);
  EXPECT_EQ(e.WriteTime, 123456789u);
  ASSERT_TRUE(q.LookUpFile(u"Big.bin", e));  // made absolute first
  EXPECT_EQ(fs.CallCount(FakeOp::FindEntry, u"D:\\data\\Big.bin"), 1);
  ASSERT_TRUE(q.LookUpFile(u"D:\\data\\link", e));  // the link's own entry
  EXPECT_EQ(e.Name, u"link");
  EXPECT_EQ(e.Size, 0);
  EXPECT_EQ(e.WriteTime, 42u);
  ASSERT_TRUE(q.LookUpFile(u"D:\\data\\dir", e));
  EXPECT_EQ(e.WriteTime, 77u);
  // Listed, but gone when looked up.
  EXPECT_EQ(q.ListFiles(u"D:\\data").size(), 3u);
  EXPECT_FALSE(q.LookUpFile(u"D:\\data\\ghost.txt", e));
  EXPECT_FALSE(q.LookUpFile(u"D:\\data\\missing", e));
  EXPECT_FALSE(q.LookUpFile(u"", e));
  EXPECT_FALSE(q.LookUpFile(PathOfLength(300), e));
  // No error test of its own: a failing absolute form only means not found.
  fs.Fail(FakeOp::FullPath, u"D:\\data\\Big.bin", kErrorAccessDenied);
  EXPECT_NO_THROW(EXPECT_FALSE(q.LookUpFile(u"D:\\data\\Big.bin", e)));
}

// 2000 look-ups after one listing must leave no search open, so each look-up closes the search it
// starts.
TEST(LookUpFile, ThousandsOfLookupsLeaveNoSearchOpen) {
  FakeFileSystem fs;
  for (int i = 0; i < 2000; ++i) fs.AddFile(u"D:\\many\\f" + Decimal(i), i);
  FileQueries q(fs);
  int found = 0;
  for (const Text& path : q.ListFiles(u"D:\\many")) {
    FileEntry e;
    if (q.LookUpFile(path, e)) ++found;
  }
  EXPECT_EQ(found, 2000);
  EXPECT_EQ(fs.OpenSearches(), 0);
}

// 2018-12-08 09:30:00.250 UTC.
constexpr uint64_t kSampleTime = testing::kFakeDefaultTime + 2500000;

// With a +90 minute local offset, 09:30:00.250 becomes 11:00:00.250. The link reports its target's
// time, one hour later at 12:00:00.250, rather than its own time of 5. ExamineVolume is called
// once across the three calls.
TEST(DirectoryWriteTime, PlainDirectoryAndLinks) {
  FakeFileSystem fs;
  fs.SetLocalOffsetMinutes(90);
  fs.AddDirectory(u"D:\\data", kSampleTime);
  fs.AddDirectory(u"D:\\target", kSampleTime + 36000000000ULL);  // an hour later
  fs.AddLink(u"D:\\link", u"D:\\target", 5);
  fs.AddLink(u"D:\\dangling", u"D:\\gone", 5).extraAttributes = kAttrDirectory;
  FileQueries q(fs);
  const double expected = DateFromParts(2018, 12, 8) + TimeFromParts(11, 0, 0, 250);
  EXPECT_DOUBLE_EQ(q.DirectoryWriteTime(u"D:\\data"), expected);
  EXPECT_DOUBLE_EQ(q.DirectoryWriteTime(u"D:\\link"),
                   DateFromParts(2018, 12, 8) + TimeFromParts(12, 0, 0, 250));
  EXPECT_STREQ(KindName(KindOf([&] { q.DirectoryWriteTime(u"D:\\dangling"); })), "PathNotFound");
  EXPECT_EQ(fs.CallCount(FakeOp::ExamineVolume), 1);
}

TEST(DirectoryWriteTime, FailuresAndFallbacks) {
  FakeFileSystem fs;
  fs.AddDirectory(u"D:\\data", kSampleTime);
  fs.AddFile(u"D:\\data\\f");
  fs.AddDirectory(u"D:\\target", kSampleTime);
  fs.AddLink(u"D:\\link", u"D:\\target");
  FileQueries q(fs);
  using K = FsErrorKind;
  const struct {
    Text path;
    K kind;
  } failures[] = {
      {u"", K::InvalidPath},
      {u"   ", K::InvalidPath},
      {u"D:\\a\tb", K::InvalidPath},
      {u"D:\\a|b", K::InvalidPath},
      {PathOfLength(248), K::PathTooLong},
      {u"D:\\a:b", K::PathFormatNotSupported},
      {u"D:\\nothing", K::PathNotFound},
      {u"D:\\data\\f", K::PathNotFound},
  };
  // Each row's kind must match the one CheckDirectoryPath gives for the same path.
  for (const auto& row : failures) {
    SCOPED_TRACE(Utf8(row.path).substr(0, 40));
    EXPECT_STREQ(KindName(KindOf([&] { q.DirectoryWriteTime(row.path); })), KindName(row.kind));
  }

  // Attribute data that cannot be read after the checks passed.
  fs.Fail(FakeOp::GetAttributeData, u"D:\\data");
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\data"), 0.0);
  // The checks count "access denied" as existing, and the time then falls back.
  fs.Fail(FakeOp::GetAttributes, u"D:\\data");
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\data"), 0.0);
  fs.ClearFailures();
  // A conversion that fails, and a local date past 9999: 0.0, nothing raised.
  fs.FailTimeConversion(kSampleTime);
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\data"), 0.0);
  fs.ClearFailures();
  // The largest signed 64-bit file time lands past year 9999 and yields 0.0, not an exception.
  fs.Node(u"D:\\data")->writeTime = (1ULL << 63) - 1;
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\data"), 0.0);
  fs.Node(u"D:\\data")->writeTime = 0;  // 1601-01-01
  EXPECT_DOUBLE_EQ(q.DirectoryWriteTime(u"D:\\data"), DateFromParts(1601, 1, 1));

  // Links: the target cannot be resolved, or its data read.
  EXPECT_NE(q.DirectoryWriteTime(u"D:\\link"), 0.0);
  fs.Fail(FakeOp::FinalPath, u"D:\\link");
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\link"), 0.0);
  fs.ClearFailures();
  fs.Fail(FakeOp::GetAttributeData, u"D:\\target");
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\link"), 0.0);
  fs.ClearFailures();
  // A volume reported without reparse points gives 0.0 for the link. A volume that cannot be
  // examined raises SystemError whose message holds the code and the fake's text.
  fs.SetVolumeCheck(VolumeCheck::NoReparsePoints);
  EXPECT_EQ(q.DirectoryWriteTime(u"D:\\link"), 0.0);
  fs.SetVolumeCheck(VolumeCheck::CannotExamine, 21);
  try {
    q.DirectoryWriteTime(u"D:\\link");
    ADD_FAILURE() << "no failure";
  } catch (const FsError& e) {
    EXPECT_EQ(e.Kind(), FsErrorKind::SystemError);
    EXPECT_EQ(Utf8(e.Message()), "System Error.  Code: 21.\r\nFake error 21");
  }
  // A plain directory never asks about the volume.
  EXPECT_NE(q.DirectoryWriteTime(u"D:\\data"), 0.0);
}

// The offset shifts the local time and can move it to the previous day. Ticks below a millisecond
// are dropped. Times rejected by the platform, before or after applying the offset, or that fall
// before 1601 after the offset, give 2.0.
TEST(FileTimeToLocalDateTime, Conversions) {
  FakeFileSystem fs;
  FileQueries q(fs);
  // 9999-12-31 23:59:59.999 UTC and the next millisecond.
  constexpr uint64_t kLast = 2650467743999990000ULL;
  const struct {
    const char* name;
    uint64_t fileTime;
    int offsetMinutes;
    double expected;
  } rows[] = {
      {"sample", kSampleTime, 0, DateFromParts(2018, 12, 8) + TimeFromParts(9, 30, 0, 250)},
      {"sample, UTC+1", kSampleTime, 60,
       DateFromParts(2018, 12, 8) + TimeFromParts(10, 30, 0, 250)},
      {"sample, UTC-10", kSampleTime, -600,
       DateFromParts(2018, 12, 7) + TimeFromParts(23, 30, 0, 250)},
      // Before 1899-12-30 the fraction is subtracted.
      {"1601", 0, 0, DateFromParts(1601, 1, 1)},
      {"1601 noon", 432000000000ULL, 0, DateFromParts(1601, 1, 1) - 0.5},
      {"last", kLast, 0, DateFromParts(9999, 12, 31) + TimeFromParts(23, 59, 59, 999)},
      {"sub-millisecond dropped", kSampleTime + 9999, 0,
       DateFromParts(2018, 12, 8) + TimeFromParts(9, 30, 0, 250)},
      {"rejected by the platform", 1ULL << 63, 0, 2.0},
      {"rejected after the offset", (1ULL << 63) - 1, 60, 2.0},
      {"before 1601 after the offset", 0, -60, 2.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs.SetLocalOffsetMinutes(row.offsetMinutes);
    EXPECT_DOUBLE_EQ(q.FileTimeToLocalDateTime(row.fileTime), row.expected);
  }
  fs.SetLocalOffsetMinutes(0);
  fs.FailTimeConversion(kSampleTime);
  // An injected conversion failure gives 2.0 here, while DirectoryWriteTime turns the same failure
  // into 0.0.
  EXPECT_EQ(q.FileTimeToLocalDateTime(kSampleTime), 2.0);
  // Dates past the last millisecond of 9999 raise DateEncodeError with a fixed message instead of
  // returning a value.
  for (uint64_t t : {kLast + 10000ULL, (1ULL << 63) - 1}) {
    try {
      q.FileTimeToLocalDateTime(t);
      ADD_FAILURE() << "no failure for " << t;
    } catch (const FsError& e) {
      EXPECT_EQ(e.Kind(), FsErrorKind::DateEncodeError);
      EXPECT_EQ(Utf8(e.Message()), "Invalid argument to date encode");
    }
  }
}

}  // namespace
}  // namespace ostrivel
