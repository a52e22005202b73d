/*
 * Drives the taskbar button through the shell's ITaskbarList3 and FlashWindowEx. List creates the
 * list object on the first progress call and keeps the outcome, success or failure, so each later
 * progress call either goes to that one list or does nothing. Flash needs no list and always goes
 * to FlashWindowEx.
 */
#include "app/taskbar.h"

#include <shobjidl.h>

namespace ostrivel {
namespace {

// NoProgress, and any value outside the enum, falls out of the switch to TBPF_NOPROGRESS.
TBPFLAG ListState(Taskbar::State state) {
  switch (state) {
    case Taskbar::State::Indeterminate:
      return TBPF_INDETERMINATE;
    case Taskbar::State::Normal:
      return TBPF_NORMAL;
    case Taskbar::State::Error:
      return TBPF_ERROR;
    case Taskbar::State::Paused:
      return TBPF_PAUSED;
    case Taskbar::State::NoProgress:
      break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

SystemTaskbar::SystemTaskbar() = default;
SystemTaskbar::~SystemTaskbar() = default;

// tried_ makes creation happen only once: a failed CoCreateInstance or HrInit leaves list_ empty
// for good, and later calls get null without trying again. HrInit must succeed before the list's
// other methods are used, so a list that fails it is released rather than kept.
ITaskbarList3* SystemTaskbar::List() {
  if (!tried_) {
    tried_ = true;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(list_.Out()))) &&
        list_ && FAILED(list_->HrInit())) {
      list_.Reset();
    }
  }
  return list_.Get();
}

void SystemTaskbar::SetProgressState(HWND window, State state) {
  // The button shows no progress where the list is missing; nothing else depends on it.
  if (ITaskbarList3* list = List()) list->SetProgressState(window, ListState(state));
}

void SystemTaskbar::SetProgressValue(HWND window, uint64_t completed, uint64_t total) {
  if (ITaskbarList3* list = List()) list->SetProgressValue(window, completed, total);
}

void SystemTaskbar::Flash(HWND window) {
  // FLASHW_ALL flashes both the caption and the button, a count of 1 flashes once, and a rate of 0
  // uses the default blink rate.
  FLASHWINFO flash{sizeof flash, window, FLASHW_ALL, 1, 0};
  FlashWindowEx(&flash);
}

}  // namespace ostrivel
