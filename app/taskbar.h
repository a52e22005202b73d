#pragma once
// The window's taskbar button: the progress of a listing run drawn on it, and
// a flash that draws the eye to a refused action. The program gives the real
// one; tests give a recorder.

#include <cstdint>

#include "app/win_handles.h"
#include "core/windows.h"

struct ITaskbarList3;

namespace ostrivel {

class Taskbar {
 public:
  // The states of the progress bar on the button, as ITaskbarList3 has them.
  enum class State { NoProgress, Indeterminate, Normal, Error, Paused };

  virtual ~Taskbar() = default;
  virtual void SetProgressState(HWND window, State state) = 0;
  // Shown in the Normal, Error and Paused states.
  virtual void SetProgressValue(HWND window, uint64_t completed, uint64_t total) = 0;
  // One flash of the button and the caption.
  virtual void Flash(HWND window) = 0;
};

// ITaskbarList3 and FlashWindowEx. The list is made on first use, on the
// calling thread's apartment; where the system has none (before Windows 7)
// the progress is simply not shown.
class SystemTaskbar final : public Taskbar {
 public:
  SystemTaskbar();
  ~SystemTaskbar() override;
  SystemTaskbar(const SystemTaskbar&) = delete;
  SystemTaskbar& operator=(const SystemTaskbar&) = delete;

  void SetProgressState(HWND window, State state) override;
  void SetProgressValue(HWND window, uint64_t completed, uint64_t total) override;
  void Flash(HWND window) override;

 private:
  ITaskbarList3* List();

  ComRef<ITaskbarList3> list_;
  bool tried_ = false;
};

}  // namespace ostrivel
