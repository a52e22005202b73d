// The POSIX text-file back end: paths, error texts, file names that are not
// UTF-8, a file system that fills up.

#include <dirent.h>
#include <errno.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/error.h"
#include "page/text_file.h"
#include "page/text_file_posix.h"
#include "page/text_file_test_util.h"

namespace ostrivel {
namespace {

using testing::FailureOf;
using testing::TempFolder;

// A failed getcwd gives an empty Text. The lossless conversion keeps folder names that are not
// UTF-8.
Text CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? FromUtf8Lossless(buffer) : Text();
}

// The count includes "." and ".." and the descriptor opendir holds itself, so it is only used as a
// before-and-after difference. Without /proc it is always 0, and such comparisons pass trivially.
int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// AbsolutePath works on text only: "." and repeated slashes drop out, ".." removes one part and
// stops at "/", a trailing slash stays, and an empty path gives the base. Bytes that are not UTF-8
// pass through unchanged.
TEST(PosixTextFiles, AbsolutePathIsLexical) {
  struct Case {
    const char* base;
    const char* path;
    const char* full;
  };
  const Case cases[] = {
      {"/home/u", "t.html", "/home/u/t.html"},
      {"/home/u", "/abs/t.html", "/abs/t.html"},
      {"/home/u", "./a/./t.html", "/home/u/a/t.html"},
      {"/home/u", "../t.html", "/home/t.html"},
      {"/home/u", "../../../../t.html", "/t.html"},
      {"/home/u", "a//b///t.html", "/home/u/a/b/t.html"},
      {"/home/u", "a/b/..", "/home/u/a"},
      {"/home/u", "a/", "/home/u/a/"},
      {"/", "t.html", "/t.html"},
      {"/", "..", "/"},
      {"/home/u", "", "/home/u"},
      {"/x", "n\xFF\xFE.html", "/x/n\xFF\xFE.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AbsolutePath(U(c.base), U(c.path)), U(c.full));
  }
  // "sub" need not exist, since FullPath resolves ".." against the current folder without looking
  // at the disk.
  EXPECT_EQ(SystemTextFiles().FullPath(u"sub/../t.html"), CurrentFolder() + u"/t.html");
}

// Several errno values share one code, EACCES, EPERM and EISDIR all giving 5, and the code's text
// is then "Permission denied" whichever errno it came from. An errno without a mapping comes back
// ORed with 0x20000000, and its text is still the system's own.
TEST(PosixTextFiles, ErrnoMapsToWindowsCodesAndKeepsItsText) {
  struct Case {
    int errnoValue;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, 2, "No such file or directory"},
      {ENOTDIR, 3, "Not a directory"},
      {EACCES, 5, "Permission denied"},
      {EPERM, 5, "Permission denied"},
      {EISDIR, 5, "Permission denied"},
      {EROFS, 19, "Read-only file system"},
      {ENOSPC, 112, "No space left on device"},
      {ENAMETOOLONG, 206, "File name too long"},
      {EXDEV, 0x20000000u | EXDEV, "Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CodeFromErrno(c.errnoValue), c.code);
    EXPECT_EQ(TextOfCode(c.code), U(c.text));
  }
}

// Each message names the lexically resolved absolute path, so "/none/./../none" shows as "/none".
// Opening or replacing a folder reports code 5's text.
TEST(PosixTextFiles, OpenAndCreateFailures) {
  TempFolder temp;
  const Text folder = temp.FolderText();
  StringList list;
  list.Add(u"kept");
  struct Case {
    const char* name;
    std::function<void()> action;
    Text message;
  };
  const Case cases[] = {
      {"missing file", [&] { LoadFromFile(list, temp.PathOf("missing.html"), SystemTextFiles()); },
       u"Cannot open file \"" + folder + u"/missing.html\". No such file or directory"},
      {"missing folder, relative parts",
       [&] { LoadFromFile(list, folder + u"/none/./../none/t.html", SystemTextFiles()); },
       u"Cannot open file \"" + folder + u"/none/t.html\". No such file or directory"},
      {"a folder is not a file", [&] { LoadFromFile(list, folder, SystemTextFiles()); },
       u"Cannot open file \"" + folder + u"\". Permission denied"},
      {"create in a missing folder",
       [&] { SaveToFile(list, temp.PathOf("none/page.html"), SystemTextFiles()); },
       u"Cannot create file \"" + folder + u"/none/page.html\". No such file or directory"},
      {"create over a folder", [&] { SaveToFile(list, folder, SystemTextFiles()); },
       u"Cannot create file \"" + folder + u"\". Permission denied"},
  };
  // Counted before the failures, so any descriptor a failing load or save leaves open shows up
  // afterwards.
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf(c.action), c.message);
  }
  EXPECT_EQ(list.Lines(), std::vector<Text>{u"kept"});
  // A save into a missing folder must not create that folder.
  EXPECT_FALSE(temp.Exists("none"));
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The bytes 0xFF 0xC3 are not UTF-8. FromUtf8Lossless keeps them, and the stat on the raw byte
// name checks that the file on disk has exactly those bytes.
TEST(PosixTextFiles, NamesThatAreNotUtf8RoundTrip) {
  TempFolder temp;
  const std::string name = "page-\xFF\xC3.html";
  const Text path = temp.FolderText() + u"/" + FromUtf8Lossless(name);
  StringList list;
  list.Add(u"x");
  SaveToFile(list, path, SystemTextFiles());
  struct stat st;
  EXPECT_EQ(stat((temp.Folder().string() + "/" + name).c_str(), &st), 0);
  StringList loaded;
  LoadFromFile(loaded, path, SystemTextFiles());
  EXPECT_EQ(loaded.Lines(), list.Lines());
}

// Remove returns true only for a regular file that was there. A fifo and a missing name give
// false, and the fifo is left in place.
TEST(PosixTextFiles, RemovesOnlyRegularFiles) {
  TempFolder temp;
  temp.Write("file", "x");
  ASSERT_EQ(mkfifo((temp.Folder() / "fifo").c_str(), 0600), 0);
  EXPECT_TRUE(SystemTextFiles().Remove(temp.PathOf("file")));
  EXPECT_FALSE(SystemTextFiles().Remove(temp.PathOf("fifo")));
  EXPECT_FALSE(SystemTextFiles().Remove(temp.PathOf("missing")));
  EXPECT_FALSE(temp.Exists("file"));
  EXPECT_TRUE(temp.Exists("fifo"));
}

// A page that does not fit on its disk is removed, not left cut short.
TEST(PosixTextFiles, FullFileSystemLeavesNoPage) {
  TempFolder temp;
  const std::string mountPoint = (temp.Folder() / "tiny").string();
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  // Mounting needs root. Elsewhere the test is skipped instead of failing.
  if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  // The destructor detaches the mount on any exit from the test, including a failed assertion.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};

  StringList small;
  small.Add(u"fits");
  SaveToFile(small, temp.PathOf("tiny/small.html"), SystemTextFiles());
  EXPECT_TRUE(temp.Exists("tiny/small.html"));

  StringList big;
  // About 10,000 lines of roughly forty UTF-16 characters, hundreds of kilobytes, so the write
  // runs out of room in the 64k tmpfs.
  for (int i = 0; i < 10000; ++i) big.Add(u"a line of about forty characters, " + Decimal(i));
  big.fileEncoding = TextEncoding::Utf16LE;
  const int descriptors = OpenDescriptors();
  EXPECT_EQ(FailureOf([&] { SaveToFile(big, temp.PathOf("tiny/big.html"), SystemTextFiles()); }),
            u"Stream write error");
  EXPECT_FALSE(temp.Exists("tiny/big.html"));
  EXPECT_TRUE(temp.Exists("tiny/small.html"));
  EXPECT_EQ(OpenDescriptors(), descriptors);

  // Nor is the temporary file left, nor the older page touched; the failure
  // carries the page and the system's reason.
  try {
    // The second big save targets the existing small page, so the failure must keep the older file
    // whole.
    SaveToFile(big, temp.PathOf("tiny/small.html"), SystemTextFiles());
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Path(), temp.PathOf("tiny/small.html"));
    EXPECT_EQ(e.Reason(), u"No space left on device");
  }
  EXPECT_TRUE(temp.Read("tiny/small.html").ends_with("fits\r\n"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
    ++entries;
  }
  // The single entry left is small.html: no temporary file survives the failed saves.
  EXPECT_EQ(entries, 1u);
}

// A link planted at the page's name, by someone who may write in the output
// folder, is replaced by the page: its target is never written.
TEST(PosixTextFiles, LinkAtThePageNameIsReplacedNotFollowed) {
  TempFolder temp;
  temp.Write("victim", "precious");
  ASSERT_EQ(chmod((temp.Folder() / "victim").c_str(), 0600), 0);
  ASSERT_EQ(symlink((temp.Folder() / "victim").c_str(), (temp.Folder() / "page.html").c_str()), 0);
  ASSERT_EQ(symlink((temp.Folder() / "nowhere").c_str(), (temp.Folder() / "dangling.html").c_str()),
            0);
  StringList list;
  list.Add(u"page");
  SaveToFile(list, temp.PathOf("page.html"), SystemTextFiles());
  SaveToFile(list, temp.PathOf("dangling.html"), SystemTextFiles());
  EXPECT_EQ(temp.Read("victim"), "precious");
  EXPECT_FALSE(temp.Exists("nowhere"));
  for (const char* name : {"page.html", "dangling.html"}) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(lstat((temp.Folder() / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(temp.Read(name).ends_with("page\r\n"));
  }
}

// Nor does a new file go through a link at its name, dangling or not.
TEST(PosixTextFiles, NewFileRefusesALinkAtItsName) {
  TempFolder temp;
  temp.Write("victim", "precious");
  ASSERT_EQ(symlink((temp.Folder() / "victim").c_str(), (temp.Folder() / "link").c_str()), 0);
  ASSERT_EQ(symlink((temp.Folder() / "nowhere").c_str(), (temp.Folder() / "dangling").c_str()), 0);
  for (const char* name : {"link", "dangling"}) {
    SCOPED_TRACE(name);
    uint32_t error = 0;
    EXPECT_EQ(SystemTextFiles().CreateNew(temp.PathOf(name), error), nullptr);
    EXPECT_EQ(error, kNameTakenError);
  }
  EXPECT_EQ(temp.Read("victim"), "precious");
  EXPECT_FALSE(temp.Exists("nowhere"));
}

// A page is a file like any the user makes: its mode is what the umask leaves
// of read and write for all.
TEST(PosixTextFiles, PageModeFollowsTheUmask) {
  TempFolder temp;
  // With umask 027, the page's 0666 becomes 0640. The old umask is put back before any assertion
  // can end the test.
  const mode_t old = umask(027);
  StringList list;
  list.Add(u"x");
  SaveToFile(list, temp.PathOf("page.html"), SystemTextFiles());
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((temp.Folder() / "page.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace ostrivel
