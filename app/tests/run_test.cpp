// The create button: the listing run driven by the window, on an in-memory
// tree, with what the user can do while it goes on.

#include "app/tests/window_fixture.h"

namespace ostrivel::testing {
namespace {

// Each test starts with C:\Data holding a.txt and sub\b.txt, an empty D:\Out for output, and the
// template beside the program. The template is entered both in the file system, where the run
// checks that it exists, and in the text files, where its text is read.
class RunTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fs.AddFile(U("C:\\Data\\a.txt"), 10);
    fs.AddFile(U("C:\\Data\\sub\\b.txt"), 32);
    fs.AddDirectory(U("D:\\Out"));
    // AppDir ends in its separator, so the name is appended directly.
    templatePath = form->AppDir() + U("template.html");
    fs.AddFile(templatePath, 60);
    textFiles.files[templatePath] =
        "<title>[TITLE]</title>[SOURCE ROOT] [NUM FILES] [NUM DIRS]\r\n";
    // The two edit boxes are the run's inputs: the source root and the page's title.
    SetText(form->edtdir(), U("C:\\Data"));
    SetText(form->edttitle(), U("Data 快照"));
  }

  // The page of a run ending at the fake clock's 2018-12-08 09:30:00.
  const std::string* Page() const {
    // The path joins the chosen D:\Out with the time name, so it exists only when the run wrote
    // into the chosen folder.
    auto it = textFiles.files.find(U("D:\\Out\\181208093000.html"));
    return it == textFiles.files.end() ? nullptr : &it->second;
  }

  Text templatePath;
};

TEST_F(RunTest, CreateButtonRunsTheListingWithTheWindowsTexts) {
  dialogs.answers.push_back({true, U("D:\\Out")});
  // One tick at the start and one at the end, 1999 apart. The message says 1 second, so a part
  // second is dropped rather than rounded up.
  clock.ticks = {5000, 6999};
  Click(form->btnSave());
  ASSERT_EQ(dialogs.chooserCalls.size(), 1u);
  EXPECT_EQ(dialogs.chooserCalls[0].prompt, U("请选择快照文件保存的路径"));
  EXPECT_EQ(dialogs.chooserCalls[0].initialFolder, form->AppDir());
  ASSERT_NE(Page(), nullptr);
  // The template's order is source root, files, folders: C:/Data has 2 files and 2 folders
  // (C:\Data itself and sub).
  EXPECT_NE(Page()->find("C:/Data 2 2"), std::string::npos) << *Page();
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  // The completion box is owned by the form, not by the hidden application window that owns the
  // chooser.
  EXPECT_EQ(dialogs.messageBoxes[0].owner, form->Handle());
  EXPECT_EQ(dialogs.messageBoxes[0].text, U("总耗时1秒"));
  EXPECT_EQ(dialogs.messageBoxes[0].caption, U("操作完成"));
  EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(RunTest, CancellingTheOutputChooserRunsNothing) {
  // A cancelled chooser ends the click: no run, no page, no message.
  dialogs.answers.push_back({false, Text()});
  Click(form->btnSave());
  EXPECT_EQ(dialogs.chooserCalls.size(), 1u);
  EXPECT_EQ(Page(), nullptr);
  EXPECT_TRUE(dialogs.messageBoxes.empty());
}

TEST_F(RunTest, ASecondStartDuringARunIsRefused) {
  RecordingDialogs::Answer output{true, U("D:\\Out")};
  // Pressed again while the run pumps its messages.
  output.during = [this] { PostMessageW(form->btnSave(), BM_CLICK, 0, 0); };
  dialogs.answers.push_back(std::move(output));
  dialogs.answers.push_back({true, U("D:\\Second")});
  Click(form->btnSave());
  // The refused press never reached the chooser, so the second answer is left unused.
  EXPECT_EQ(dialogs.chooserCalls.size(), 1u) << "the second press asked for no folder";
  EXPECT_EQ(dialogs.messageBoxes.size(), 1u);
  ASSERT_NE(Page(), nullptr);
  EXPECT_NE(Page()->find("C:/Data 2 2"), std::string::npos) << "the first run undisturbed";
  // The run is idle again, which is what lets the next click below start a new run.
  EXPECT_FALSE(form->Run()->InProgress());
  // Once it has ended, the button starts the next run again.
  Click(form->btnSave());
  EXPECT_EQ(dialogs.chooserCalls.size(), 2u);
}

TEST_F(RunTest, ChoosingASourceDuringARunChangesOnlyTheEditBoxes) {
  RecordingDialogs::Answer output{true, U("D:\\Out")};
  output.during = [this] { PostMessageW(form->btnOpen(), BM_CLICK, 0, 0); };
  dialogs.answers.push_back(std::move(output));
  dialogs.answers.push_back({true, U("E:\\Other")});
  Click(form->btnSave());
  ASSERT_EQ(dialogs.chooserCalls.size(), 2u);
  EXPECT_EQ(dialogs.chooserCalls[1].prompt, U("请选择需要快照的磁盘路径"));
  EXPECT_EQ(WindowText(form->edtdir()), U("E:\\Other"));
  ASSERT_NE(Page(), nullptr);
  // The run kept the source root it took at its start; the title, read when
  // the page was written, is the new one.
  EXPECT_NE(Page()->find("C:/Data 2 2"), std::string::npos) << *Page();
  EXPECT_NE(Page()->find("<title>E:\\Other "), std::string::npos) << *Page();
  EXPECT_EQ(dialogs.messageBoxes.size(), 1u);
}

TEST_F(RunTest, ClosingDuringARunEndsTheProgramAfterTheRun) {
  bool terminatedAtMessage = false, visibleAtMessage = false, pageAtMessage = false;
  // Sampled when the completion message opens, that is, after the page has been written.
  dialogs.onMessageBox = [&] {
    terminatedAtMessage = app->Terminated();
    visibleAtMessage = IsWindowVisible(form->Handle()) != FALSE;
    pageAtMessage = Page() != nullptr;
  };
  RecordingDialogs::Answer output{true, U("D:\\Out")};
  output.during = [this] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); };
  dialogs.answers.push_back(std::move(output));
  // Through the main loop, as the program runs it.
  PostMessageW(form->btnSave(), BM_CLICK, 0, 0);
  // The click is posted and handled inside Run, as in the program. The WM_CLOSE posted during the
  // run is dispatched by the run's own pumping, and Run returns only after the run and its message
  // are over.
  app->Run();
  EXPECT_TRUE(terminatedAtMessage) << "the close was taken during the run";
  EXPECT_TRUE(visibleAtMessage) << "the window stays until the run has ended";
  EXPECT_TRUE(pageAtMessage) << "the page was written before the message";
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_EQ(dialogs.messageBoxes[0].caption, U("操作完成"));
  EXPECT_TRUE(app->Terminated());
}

TEST_F(RunTest, AFailingPageIsBoxedAndTheWindowGoesOn) {
  // Creating the page fails with code 5, whose text is set below, so the failure box is built from
  // the page path and that text.
  textFiles.createErrors[U("D:\\Out\\181208093000.html")] = 5;
  textFiles.errorTexts[5] = U("Access is denied.\r\n");
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_NE(errorBoxes[0].text.find(U("D:\\Out\\181208093000.html")), Text::npos)
      << Utf8(errorBoxes[0].text);
  EXPECT_EQ(errorBoxes[0].caption, U("Ostrivel"));
  EXPECT_TRUE(dialogs.messageBoxes.empty()) << "no completion message after a failure";
  EXPECT_FALSE(form->Run()->InProgress());
  // The window still answers: the next run works.
  textFiles.createErrors.clear();
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  EXPECT_NE(Page(), nullptr);
  EXPECT_EQ(dialogs.messageBoxes.size(), 1u);
}

// ---- what the taskbar button and the cursor show of a run

using Calls = std::vector<std::string>;

// Joins the calls with commas, so {"state normal", "value 0/2"} gives "state normal, value 0/2".
std::string Joined(const Calls& calls) {
  std::string all;
  for (const std::string& c : calls) all += (all.empty() ? "" : ", ") + c;
  return all;
}

// The last progress state a list of calls set.
std::string LastState(const Calls& calls) {
  // Scans backwards for the last call that starts with "state "; it gives an empty string when
  // there is none.
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->rfind("state ", 0) == 0) return *it;
  }
  return std::string();
}

// The run's busy cursor. Shared system cursors compare equal by handle.
HCURSOR BusyCursor() { return LoadCursorW(nullptr, IDC_APPSTARTING); }

// The cursor a window would show for the mouse over it at `hit`.
HCURSOR CursorOver(HWND window, int hit) {
  // The cursor is cleared first, so a window that sets none leaves null, and the result reflects
  // only this WM_SETCURSOR.
  SetCursor(nullptr);
  // The hit-test code in the low word picks the area: HTCLIENT for the inside, HTRIGHT for the
  // right sizing border.
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
  return GetCursor();
}

TEST_F(RunTest, TaskbarShowsTheCatalogueThenTheShareRecordedThenNothing) {
  // Seen at the first query of the catalogue walk, which processes no messages.
  bool walking = false;
  Calls atWalk;
  HCURSOR cursorAtWalk = nullptr;
  // beforeCall fires on every file system call; only the first is recorded, when the run has set
  // its signs but has not yet pumped.
  fs.beforeCall = [&](FakeOp, const Text&) {
    if (walking) return;
    walking = true;
    atWalk = taskbar.calls;
    cursorAtWalk = GetCursor();
  };
  // Within the records, as the pump after a record sees it.
  HCURSOR overEdit = nullptr, overBorder = nullptr;
  // value 1/2 is reported after the first of the two folders, while the run pumps messages, so
  // these cursors are the ones shown mid-run.
  taskbar.onCall = [&](const std::string& call) {
    if (call != "value 1/2") return;
    overEdit = CursorOver(form->edtdir(), HTCLIENT);
    overBorder = CursorOver(form->Handle(), HTRIGHT);
  };
  Calls atMessage;
  dialogs.onMessageBox = [&] { atMessage = taskbar.calls; };
  // The mouse rests on the window: its cursor turns at once, not at the next move.
  RECT r{};
  GetWindowRect(form->btnSave(), &r);
  // The cursor rests over the button before the click, so the busy cursor must appear without any
  // mouse move.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());

  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_EQ(Joined(atWalk), "state indeterminate") << "set before the walk";
  EXPECT_EQ(cursorAtWalk, BusyCursor());
  EXPECT_EQ(overEdit, BusyCursor()) << "over the controls too";
  EXPECT_NE(overBorder, BusyCursor()) << "the sizing borders keep their arrows";
  // 0/2 to 2/2 counts the two folders of the tree, one step each.
  EXPECT_EQ(Joined(atMessage), "state indeterminate, state normal, value 0/2, value 1/2, value 2/2")
      << "the full bar stays while the completion message is open";
  EXPECT_EQ(Joined(taskbar.calls),
            "state indeterminate, state normal, value 0/2, value 1/2, value 2/2, state none");
  for (HWND window : taskbar.windows) EXPECT_EQ(window, form->Handle());
  EXPECT_NE(GetCursor(), BusyCursor()) << "the cursor under the mouse is ordinary again";
  EXPECT_EQ(CursorOver(form->edtdir(), HTCLIENT), LoadCursorW(nullptr, IDC_IBEAM));
}

TEST_F(RunTest, ACancelledRunShowsNothing) {
  dialogs.answers.push_back({false, Text()});
  Click(form->btnSave());
  EXPECT_EQ(Joined(taskbar.calls), "");
  EXPECT_NE(CursorOver(form->edtdir(), HTCLIENT), BusyCursor());
}

TEST_F(RunTest, AfterACloseRequestTheButtonShowsPausedUntilTheRunEnds) {
  struct Row {
    const char* when;
    bool inChooser;  // else after the first record
    const char* calls;
  };
  const Row rows[] = {
      {"during the records", false,
       "state indeterminate, state normal, value 0/2, value 1/2, state paused, value 2/2, "
       "state none"},
      // The chooser of the run is still open: paused from the start.
      {"in the output chooser", true, "state paused, value 0/2, value 1/2, value 2/2, state none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    // Each row ends the program: a new window for each.
    Build(kDesignDpi);
    SetText(form->edtdir(), U("C:\\Data"));
    taskbar.calls.clear();
    taskbar.onCall = nullptr;
    dialogs.messageBoxes.clear();
    Calls atMessage;
    dialogs.onMessageBox = [&] { atMessage = taskbar.calls; };
    RecordingDialogs::Answer output{true, U("D:\\Out")};
    if (row.inChooser) {
      // Dispatched by the chooser's own modal loop.
      output.during = [this] { SendMessageW(form->Handle(), WM_CLOSE, 0, 0); };
    } else {
      // A close posted after the first record is taken by the run's pump, so paused appears
      // between 1/2 and 2/2.
      taskbar.onCall = [&](const std::string& call) {
        if (call == "value 1/2") PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
      };
    }
    dialogs.answers.push_back(std::move(output));
    PostMessageW(form->btnSave(), BM_CLICK, 0, 0);
    app->Run();
    EXPECT_TRUE(app->Terminated());
    ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ(Joined(taskbar.calls), row.calls);
    // In both rows, paused is still the state when the completion message opens.
    EXPECT_EQ(LastState(atMessage), "state paused") << "still paused while the message is open";
  }
}

TEST_F(RunTest, AFailedRunTurnsTheButtonRedWhileTheFailureIsShown) {
  textFiles.createErrors[U("D:\\Out\\181208093000.html")] = 5;
  Calls atFailure;
  HCURSOR cursorAtFailure = nullptr;
  // Replaces the error box so the taskbar calls and the cursor can be sampled while the failure is
  // on screen.
  app->SetErrorBox([&](HWND owner, const Text& text, const Text& caption) {
    errorBoxes.push_back({owner, text, caption, false});
    atFailure = taskbar.calls;
    cursorAtFailure = CursorOver(form->edtdir(), HTCLIENT);
  });
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(Joined(atFailure),
            "state indeterminate, state normal, value 0/2, value 1/2, value 2/2, state error");
  EXPECT_EQ(Joined(taskbar.calls),
            "state indeterminate, state normal, value 0/2, value 1/2, value 2/2, state error, "
            "state none")
      << "cleared once the failure box is dismissed";
  EXPECT_NE(cursorAtFailure, BusyCursor()) << "the run is over";
  EXPECT_FALSE(form->Run()->InProgress());
}

TEST_F(RunTest, ARefusedSecondStartFlashesTheButtonOnce) {
  RecordingDialogs::Answer output{true, U("D:\\Out")};
  output.during = [this] { PostMessageW(form->btnSave(), BM_CLICK, 0, 0); };
  dialogs.answers.push_back(std::move(output));
  Click(form->btnSave());
  ASSERT_EQ(dialogs.chooserCalls.size(), 1u) << "the second press was refused";
  Calls progress;
  int flashes = 0;
  // taskbar.windows runs parallel to taskbar.calls, one window per call, so the flash's window is
  // found at the same index.
  for (size_t i = 0; i < taskbar.calls.size(); ++i) {
    if (taskbar.calls[i] == "flash") {
      ++flashes;
      EXPECT_EQ(taskbar.windows[i], form->Handle());
    } else {
      progress.push_back(taskbar.calls[i]);
    }
  }
  EXPECT_EQ(flashes, 1);
  EXPECT_EQ(Joined(progress),
            "state indeterminate, state normal, value 0/2, value 1/2, value 2/2, state none")
      << "the run in progress goes on as it was";
  // A start that is not refused does not flash.
  taskbar.calls.clear();
  dialogs.answers.push_back({false, Text()});
  Click(form->btnSave());
  EXPECT_EQ(Joined(taskbar.calls), "");
}

TEST_F(RunTest, ANestedCallLeavesTheRunInProgressAndItsSignsAlone) {
  bool called = false;
  taskbar.onCall = [&](const std::string& call) {
    if (call == "value 1/2" && !called) {
      called = true;
      // Calls BuildListing again from inside the run. It must return without asking for a folder
      // and without touching the taskbar.
      form->BuildListing();
    }
  };
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  ASSERT_TRUE(called);
  EXPECT_EQ(dialogs.chooserCalls.size(), 1u);
  EXPECT_EQ(Joined(taskbar.calls),
            "state indeterminate, state normal, value 0/2, value 1/2, value 2/2, state none");
}

TEST_F(RunTest, ANewTaskbarButtonIsToldTheProgressAgain) {
  // The shell sends this registered message when it creates the taskbar button. In the middle of
  // the run, the window must repeat its current state and value, seen here as state normal and
  // value 1/2.
  const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
  bool posted = false;
  taskbar.onCall = [&](const std::string& call) {
    if (call == "value 1/2" && !posted) {
      posted = true;
      PostMessageW(form->Handle(), created, 0, 0);
    }
  };
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  EXPECT_EQ(Joined(taskbar.calls),
            "state indeterminate, state normal, value 0/2, value 1/2, state normal, value 1/2, "
            "value 2/2, state none");
  // Without a run there is nothing to tell it.
  taskbar.calls.clear();
  SendMessageW(form->Handle(), created, 0, 0);
  EXPECT_EQ(Joined(taskbar.calls), "");
}

TEST_F(RunTest, ALargeTreeMovesTheBarByThousandths) {
  // These 2999 folders plus C:\Data and sub make 3001 folders to report.
  for (int i = 0; i < 2999; ++i) fs.AddDirectory(U("C:\\Data\\d") + Decimal(i));
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  std::vector<std::string> values;
  for (const std::string& c : taskbar.calls) {
    if (c.rfind("value ", 0) == 0) values.push_back(c);
  }
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.front(), "value 0/3001");
  EXPECT_EQ(values.back(), "value 3001/3001");
  // Progress is reported only when the completed thousandth changes, so 0/3001 through 3001/3001
  // give 1001 values (0 to 1000 thousandths), not one per folder.
  EXPECT_EQ(values.size(), 1001u) << "each thousandth once, not each folder";
}

// With no template beside the program the run wrote nothing: it says so in
// the failure box, naming the file, instead of reporting its time.
TEST_F(RunTest, AMissingTemplateIsBoxedInsteadOfTheCompletionMessage) {
  // Removing only the file-system entry is enough: the text files still hold the template, but the
  // run finds it missing through the file system.
  fs.Remove(templatePath);
  dialogs.answers.push_back({true, U("D:\\Out")});
  Click(form->btnSave());
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].text, U("Cannot find template file \"") + templatePath + U("\"."));
  EXPECT_EQ(errorBoxes[0].caption, U("Ostrivel"));
  EXPECT_TRUE(dialogs.messageBoxes.empty()) << "no completion message";
  EXPECT_EQ(Page(), nullptr);
  EXPECT_FALSE(form->Run()->InProgress());
}

}  // namespace
}  // namespace ostrivel::testing
