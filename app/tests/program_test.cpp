// Ostrivel.exe as a user meets it: started as its own process, driven through
// its windows from this one, and watched until it exits.

#include "app/tests/remote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "core/error.h"

namespace ostrivel::testing {
namespace {

using namespace ostrivel::remote;

// The program as built: OSTRIVEL_EXE holds its POSIX path, reached through Z:.
Text BuiltProgram() {
  // The result is empty when the variable is unset, and callers assert on that. Slashes become
  // backslashes under Z:, so /build/Ostrivel.exe gives Z:\build\Ostrivel.exe.
  const char* path = std::getenv("OSTRIVEL_EXE");
  if (!path) return Text();
  return U("Z:") + ReplaceAll(U(path), u"/", u"\\");
}

// Creates or truncates the file and writes it in one call. It gives true only when every byte went
// out, so a failed open or a short write counts as a failure.
bool WriteBytes(const Text& path, const std::string& bytes) {
  HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return written == bytes.size();
}

// The buffer is sized by GetFileSize and then trimmed to what ReadFile delivered. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const Text& path) {
  HANDLE file =
      CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

// The pattern is appended to the folder as given, so it carries its own separator, such as
// "\\*.html". Folders are skipped, and no match gives an empty list.
std::vector<Text> FilesIn(const Text& folder, const Text& pattern) {
  std::vector<Text> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(W(folder + pattern), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(FromW(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

// Deletes depth-first: files and subfolders first, then the folder itself. Failures are ignored,
// so a missing folder is a no-op, which SetUp relies on to clear leftovers.
void RemoveTree(const Text& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(W(folder + U("\\*")), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const Text name = FromW(entry.cFileName);
      // Without skipping . and .. the recursion would delete the folder's own parent or loop on
      // the folder itself.
      if (name == U(".") || name == U("..")) continue;
      const Text path = folder + U("\\") + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(W(path));
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(W(folder));
}

// The two top-level windows of a started program.
struct ProgramWindows {
  // Found by MainWindow; it stays null when no main window appeared in time.
  HWND form = nullptr;
  // The hidden application window, which owns the output chooser.
  HWND app = nullptr;
};

// Each test gets a fresh program folder holding a copy of the built program and a template, plus a
// sibling source tree. Start launches that copy, and TearDown kills whatever still runs and
// deletes both trees.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Text built = BuiltProgram();
    ASSERT_FALSE(built.empty()) << "OSTRIVEL_EXE is not set";
    // A program folder of its own, on C: where the chooser selects reliably.
    folder_ =
        U("C:\\ostrivel-program-") + Decimal(GetCurrentProcessId()) + U("-") + Decimal(++serial_);
    // The sibling has a non-ASCII name, so the typed path and the path written on the page both
    // carry Chinese text.
    source_ = folder_ + U("-源");
    // Clears what an earlier aborted run with the same id and serial left behind, so that
    // CreateDirectoryW below can succeed.
    RemoveTree(folder_);
    RemoveTree(source_);
    ASSERT_TRUE(CreateDirectoryW(W(folder_), nullptr));
    exe_ = folder_ + U("\\Ostrivel.exe");
    ASSERT_TRUE(CopyFileW(W(built), W(exe_), FALSE)) << Utf8(built);
    // UTF-8 with its byte-order mark, so the page is UTF-8 too.
    ASSERT_TRUE(
        WriteBytes(folder_ + U("\\template.html"),
                   "\xEF\xBB\xBF<html><title>[TITLE]</title>\r\n<p>[SOURCE ROOT] [NUM DIRS] "
                   "[NUM FILES] [TOT SIZE]</p>\r\n<script>\r\n[DIR DATA]\r\n</script>\r\n"));
    // Two folders (the root and 子目录) and two files of 5 and 10 bytes: the page's counts come out
    // as 2 2 15, and the & in b&c.txt tests the page's escaping.
    CreateDirectoryW(W(source_), nullptr);
    CreateDirectoryW(W(source_ + U("\\子目录")), nullptr);
    WriteBytes(source_ + U("\\a.txt"), "12345");
    WriteBytes(source_ + U("\\子目录\\b&c.txt"), "1234567890");
    // Wine's shell may miss a folder whose parent changed a moment ago until
    // the parent has been listed again.
    FilesIn(U("C:\\"), U("*"));
  }

  void TearDown() override {
    // process_ is still zeroed when Start was not called or failed, so hProcess guards the
    // cleanup.
    if (process_.hProcess) {
      // A program still running after a failed assertion is killed with code 99 and awaited for up
      // to 10 s, so its folder can be deleted.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 10000);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    RemoveTree(folder_);
    RemoveTree(source_);
  }

  // The show command reaches the program through STARTUPINFO and arrives as wWinMain's
  // showCommand; the working folder is the program folder. When the process cannot start, the
  // failure is reported and empty windows are returned.
  ProgramWindows Start(WORD showCommand = SW_SHOWNORMAL) {
    STARTUPINFOW startup{sizeof startup};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    // The path is quoted so that the command line keeps it as one argument even when it contains
    // spaces.
    std::wstring commandLine = L"\"" + std::wstring(W(exe_)) + L"\"";
    if (!CreateProcessW(W(exe_), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        W(folder_), &startup, &process_)) {
      ADD_FAILURE() << "cannot start " << Utf8(exe_) << ": " << GetLastError();
      return {};
    }
    ProgramWindows windows;
    const DWORD pid = process_.dwProcessId;
    windows.form = WaitFor([pid] { return MainWindow(pid); }, 60s);
    // The application window is looked up only once the form exists, by which time it should
    // already be there.
    windows.app = AppWindow(pid);
    return windows;
  }

  // #32770 is the system dialog class, shared by the folder chooser and by message boxes. The
  // first such top-level window of the process is returned, so callers tell dialogs apart by
  // caption or by comparing them with the chooser.
  HWND WaitForDialog(std::chrono::milliseconds timeout = 60s) {
    const DWORD pid = process_.dwProcessId;
    return WaitFor(
        [pid] {
          const auto dialogs = TopWindows(L"#32770", pid);
          return dialogs.empty() ? nullptr : dialogs.front();
        },
        timeout);
  }

  // Waits for the process to end; its exit code, or -1 when it did not end.
  long ExitCode(std::chrono::milliseconds timeout = 30s) {
    // A process that is still running gives -1, rather than the STILL_ACTIVE code that
    // GetExitCodeProcess would report.
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) !=
        WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

  // The pages written into the program's folder.
  std::vector<Text> Pages() const {
    std::vector<Text> pages;
    // template.html also matches *.html, so it is dropped; what remains is what the program wrote.
    for (const Text& name : FilesIn(folder_, U("\\*.html"))) {
      if (name != U("template.html")) pages.push_back(name);
    }
    return pages;
  }

  // Characters typed into a control, one WM_CHAR each through the program's queue.
  static void Type(HWND control, const Text& text) {
    // The characters are posted, not sent, so they queue and the program's own loop handles them
    // in order; an lParam of 1 is a repeat count of one. Each char16_t goes alone, so a character
    // outside the BMP arrives as its two surrogates.
    for (char16_t c : text) PostMessageW(control, WM_CHAR, c, 1);
  }

  // Counts the tests in this process and feeds the folder names.
  static int serial_;
  Text folder_, source_, exe_;
  PROCESS_INFORMATION process_{};
};

int ProgramTest::serial_ = 0;

bool Contains(const std::vector<Text>& texts, const Text& wanted) {
  for (const Text& t : texts) {
    if (t == wanted) return true;
  }
  return false;
}

TEST_F(ProgramTest, SnapshotFromTypedSourceToTheProgramFolderThenExitCodeZero) {
  const ProgramWindows w = Start();
  ASSERT_TRUE(w.form);
  EXPECT_EQ(RemoteText(w.form), U("VantrethOstrivel V1.0"));
  RECT client{};
  GetClientRect(w.form, &client);
  // 348 by 164 is the client size at the design DPI; StartsScaledToTheDisplaysDpi expects 1.5
  // times that at 144 DPI.
  EXPECT_EQ(client.right, 348);
  EXPECT_EQ(client.bottom, 164);
  ASSERT_TRUE(w.app) << "the hidden application window";
  // The application window is hidden and a tool window, so only the form has a taskbar button.
  EXPECT_FALSE(IsWindowVisible(w.app));
  EXPECT_TRUE(GetWindowLongPtrW(w.app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongPtrW(w.app, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(w.form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  GUITHREADINFO gui{sizeof gui};
  // Focus is checked only when the thread reports one, since a window in the background may have
  // none.
  if (GetGUIThreadInfo(process_.dwThreadId, &gui) && gui.hwndFocus) {
    EXPECT_EQ(gui.hwndFocus, Control(w.form, kIdPgc1)) << "focus on the tab strip";
  }

  HWND edtdir = Control(w.form, kIdEdtDir);
  Type(edtdir, source_);
  HWND edttitle = Control(w.form, kIdEdtTitle);
  Type(edttitle, U("测试 & 快照"));
  // Posted characters arrive later. The title is typed last, so once it is complete the source
  // path typed before it is complete too.
  ASSERT_TRUE(
      WaitFor([&] { return RemoteText(edttitle) == U("测试 & 快照") ? edttitle : nullptr; }, 10s))
      << Utf8(RemoteText(edttitle)) << " / " << Utf8(RemoteText(edtdir));
  EXPECT_EQ(RemoteText(edtdir), source_);

  PostMessageW(Control(w.form, kIdBtnSave), BM_CLICK, 0, 0);
  HWND chooser = WaitForDialog();
  ASSERT_TRUE(chooser) << "the output chooser";
  EXPECT_TRUE(Contains(StaticTexts(chooser), U("请选择快照文件保存的路径")));
  EXPECT_FALSE(IsWindowEnabled(w.form)) << "the main window is disabled meanwhile";
  EXPECT_EQ(GetWindow(chooser, GW_OWNER), w.app) << "owned by the application window";
  // It opens at the program's folder.
  const Text folderName = folder_.substr(3);
  Text selected;
  // The chooser may select its initial folder only after it has opened, so the selection is
  // polled; the result is then compared for a readable message.
  WaitFor(
      [&] {
        selected = SelectedTreeItem(chooser);
        return selected == folderName ? chooser : nullptr;
      },
      10s);
  EXPECT_EQ(Utf8(selected), Utf8(folderName));
  // IDOK accepts the selected program folder as the output folder.
  PostMessageW(chooser, WM_COMMAND, IDOK, 0);

  // The completion message, owned by the main window.
  HWND done = WaitFor(
      [&] {
        // Each poll looks for a dialog for 100 ms, skipping the chooser, which may linger while it
        // closes, until one captioned 操作完成 appears.
        HWND d = WaitForDialog(100ms);
        return d && d != chooser && RemoteText(d) == U("操作完成") ? d : nullptr;
      },
      60s);
  ASSERT_TRUE(done) << "the completion box";
  EXPECT_EQ(GetWindow(done, GW_OWNER), w.form);
  bool timeShown = false;
  for (const Text& text : StaticTexts(done)) {
    // Only the number of seconds varies from run to run.
    timeShown |= std::regex_match(Utf8(text), std::regex("总耗时[0-9]+秒"));
  }
  EXPECT_TRUE(timeShown);

  // The page, in the program's folder, named after the time.
  const std::vector<Text> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  // The page is named with twelve digits of the run's time; RunTest's fake clock at 2018-12-08
  // 09:30:00 gives 181208093000.
  EXPECT_TRUE(std::regex_match(Utf8(pages[0]), std::regex("[0-9]{12}\\.html"))) << Utf8(pages[0]);
  const std::string page = ReadBytes(folder_ + U("\\") + pages[0]);
  EXPECT_NE(page.find("<title>测试 & 快照</title>"), std::string::npos) << page;
  // Follows the template's placeholders: the source root with forward slashes, then 2 folders, 2
  // files and 5 + 10 = 15 bytes.
  EXPECT_NE(page.find(Utf8(ReplaceAll(source_, u"\\", u"/")) + " 2 2 15"), std::string::npos)
      << page;
  // The & in the file name is escaped in the listing data, while the title above keeps its literal
  // &.
  EXPECT_NE(page.find("b&amp;c.txt"), std::string::npos) << page;

  PostMessageW(done, WM_COMMAND, IDOK, 0);
  // The close comes only after the form is enabled again, so it closes an idle program, which must
  // end with 0.
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(w.form) ? w.form : nullptr; }, 10s));
  PostMessageW(w.form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(ProgramTest, AFailingRunShowsTheFailureBoxAndTheProgramGoesOn) {
  // Held open without sharing, the template cannot be read.
  HANDLE held = CreateFileW(W(folder_ + U("\\template.html")), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ProgramWindows w = Start();
  ASSERT_TRUE(w.form);
  // WM_SETTEXT is sent, so the source path is in place at once, unlike the posted characters of
  // the first test.
  SendMessageW(Control(w.form, kIdEdtDir), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(W(source_)));
  PostMessageW(Control(w.form, kIdBtnSave), BM_CLICK, 0, 0);
  HWND chooser = WaitForDialog();
  ASSERT_TRUE(chooser);
  PostMessageW(chooser, WM_COMMAND, IDOK, 0);
  HWND failure = WaitFor(
      [&] {
        HWND d = WaitForDialog(100ms);
        // Any visible dialog other than the chooser is taken, so a completion message would also
        // be caught here and then fail the caption check.
        return d && d != chooser && IsWindowVisible(d) ? d : nullptr;
      },
      60s);
  // The template is released before the assertions, so TearDown can delete it even if they stop
  // the test.
  CloseHandle(held);
  ASSERT_TRUE(failure);
  EXPECT_EQ(RemoteText(failure), U("Ostrivel")) << "the program title is the caption";
  bool messageShown = false;
  for (const Text& text : StaticTexts(failure)) {
    const std::string t = Utf8(text);
    if (t.find("Cannot open file") != std::string::npos) {
      messageShown = true;
      EXPECT_NE(t.find("template.html"), std::string::npos) << t;
      EXPECT_LE(static_cast<unsigned char>(t.back()), '.') << t;
    }
  }
  EXPECT_TRUE(messageShown);
  PostMessageW(failure, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(w.form) ? w.form : nullptr; }, 10s));
  EXPECT_TRUE(Pages().empty()) << "no page";
  PostMessageW(w.form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0);
}

// Without template.html beside it the program wrote no page: it must not
// report the run's time as if it had. The failure box names the file.
TEST_F(ProgramTest, WithoutTheTemplateTheRunEndsInTheFailureBox) {
  // Without the copied template the run fails before writing anything.
  ASSERT_TRUE(DeleteFileW(W(folder_ + U("\\template.html"))));
  const ProgramWindows w = Start();
  ASSERT_TRUE(w.form);
  SendMessageW(Control(w.form, kIdEdtDir), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(W(source_)));
  PostMessageW(Control(w.form, kIdBtnSave), BM_CLICK, 0, 0);
  HWND chooser = WaitForDialog();
  ASSERT_TRUE(chooser);
  PostMessageW(chooser, WM_COMMAND, IDOK, 0);
  HWND box = WaitFor(
      [&] {
        HWND d = WaitForDialog(100ms);
        return d && d != chooser && IsWindowVisible(d) ? d : nullptr;
      },
      60s);
  ASSERT_TRUE(box);
  EXPECT_EQ(RemoteText(box), U("Ostrivel")) << "the failure box, not the completion message";
  bool messageShown = false, icon = false;
  for (HWND child : Descendants(box)) {
    if (ClassName(child) != U("Static")) continue;
    // An icon, which the completion message has not; Wine's icon handles are
    // the process's own, so which icon it is cannot be compared from here.
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      // A null icon handle leaves icon false, so an icon control without an image does not count.
      icon |= SendMessageW(child, STM_GETICON, 0, 0) != 0;
    }
    messageShown |=
        RemoteText(child) == U("Cannot find template file \"") + folder_ + U("\\template.html\".");
  }
  EXPECT_TRUE(messageShown);
  EXPECT_TRUE(icon);
  // The completion message's 总耗时 text must be absent from the failure box.
  for (const Text& text : StaticTexts(box)) {
    EXPECT_FALSE(std::regex_search(Utf8(text), std::regex("总耗时"))) << Utf8(text);
  }
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(w.form) ? w.form : nullptr; }, 10s));
  EXPECT_TRUE(Pages().empty()) << "no page";
  PostMessageW(w.form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0);
}

// Each row starts its own process. SW_SHOWNOACTIVATE stands for any command that asks for neither
// maximised nor minimised, which must give a normal window.
TEST_F(ProgramTest, OpensMaximisedOrMinimisedAsItWasStarted) {
  struct Row {
    WORD command;
    const char* name;
    bool zoomed, iconic;
  };
  const Row rows[] = {
      {SW_SHOWMAXIMIZED, "maximised", true, false},
      {SW_SHOWMINNOACTIVE, "minimised", false, true},
      {SW_SHOWNOACTIVATE, "any other: normal", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramWindows w = Start(row.command);
    ASSERT_TRUE(w.form);
    // The window's state is polled because it may settle only after the window has been found.
    ASSERT_TRUE(WaitFor(
        [&] {
          return IsZoomed(w.form) == row.zoomed && IsIconic(w.form) == row.iconic ? w.form
                                                                                  : nullptr;
        },
        10s))
        << "zoomed " << IsZoomed(w.form) << " iconic " << IsIconic(w.form);
    PostMessageW(w.form, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(), 0);
    // The handles are closed and process_ is zeroed before the next Start overwrites them;
    // TearDown then sees no process left to close.
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
  }
}

// The resources built into the program: icon sizes, manifest, version.
TEST(ProgramResources, IconManifestAndVersion) {
  const Text built = BuiltProgram();
  ASSERT_FALSE(built.empty());
  // Loaded only as a data file and image resource, so none of the program's code runs and its
  // resource tables can be read directly.
  HMODULE module =
      LoadLibraryExW(W(built), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(module);

#pragma pack(push, 2)
  // The icon group as the resource stores it, packed to 2 bytes: a 6-byte header followed by
  // 14-byte entries, so header + 1 is the first entry.
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
  struct GroupHeader {
    WORD reserved, type, count;
  };
#pragma pack(pop)
  HRSRC group = FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
  ASSERT_TRUE(group);
  const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(module, group)));
  const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
  std::vector<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    // A width byte of 0 means 256 pixels.
    sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
    EXPECT_EQ(entries[i].bitCount, 32) << "image " << i;
  }
  // Sorting makes the order of the entries in the group irrelevant.
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));

  HRSRC manifestResource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_TRUE(manifestResource);
  const std::string manifest(
      static_cast<const char*>(LockResource(LoadResource(module, manifestResource))),
      SizeofResource(module, manifestResource));
  for (const char* wanted :
       {"<dpiAware "
        "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">True/PM</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "level=\"asInvoker\" uiAccess=\"false\"", "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    // Runs of whitespace are collapsed to one space first, so the manifest's line breaks and
    // indentation do not affect the matches.
    EXPECT_NE(std::regex_replace(manifest, std::regex("\\s+"), " ").find(wanted), std::string::npos)
        << wanted;
  }

  HRSRC version = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_TRUE(version);
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, version)));
  // The version block is UTF-16, so its byte size is halved to get a count of characters; the
  // searches cover keys and values alike.
  const std::wstring_view block(reinterpret_cast<const wchar_t*>(data),
                                SizeofResource(module, version) / 2);
  EXPECT_NE(block.find(L"OriginalFilename"), std::wstring_view::npos);
  EXPECT_NE(block.find(L"Ostrivel.exe"), std::wstring_view::npos);
  EXPECT_NE(block.find(L"1.0.0.0"), std::wstring_view::npos);
  FreeLibrary(module);
}

// At 144 pixels per inch the program scales its window while loading.
TEST_F(ProgramTest, StartsScaledToTheDisplaysDpi) {
  // LogPixels under the current user's Desktop key sets the DPI the started program sees.
  HKEY desktop = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, &desktop),
            ERROR_SUCCESS);
  DWORD old = 0, size = sizeof old, type = 0;
  const bool hadValue = RegQueryValueExW(desktop, L"LogPixels", nullptr, &type,
                                         reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
  const DWORD dpi = 144;
  RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                 sizeof dpi);
  const ProgramWindows w = Start();
  // The old value is restored, or removed if there was none, right after Start and before any
  // assertion can end the test early.
  if (hadValue) {
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old),
                   sizeof old);
  } else {
    RegDeleteValueW(desktop, L"LogPixels");
  }
  RegCloseKey(desktop);
  ASSERT_TRUE(w.form);
  RECT client{};
  GetClientRect(w.form, &client);
  // 1.5 times the design size: 348 by 164 becomes 522 by 246.
  EXPECT_EQ(client.right, 522);
  EXPECT_EQ(client.bottom, 246);
  RECT button{};
  HWND btnOpen = Control(w.form, kIdBtnOpen);
  GetWindowRect(btnOpen, &button);
  // Converts screen coordinates to the parent's client coordinates, so the button's place is
  // compared as the layout set it.
  MapWindowPoints(HWND_DESKTOP, GetParent(btnOpen), reinterpret_cast<POINT*>(&button), 2);
  EXPECT_EQ(button.left, 372);
  EXPECT_EQ(button.top, 21);
  EXPECT_EQ(button.right - button.left, 113);
  EXPECT_EQ(button.bottom - button.top, 38);
  PostMessageW(w.form, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace ostrivel::testing
