// Modal windows on the X display: the notice window and the message box.
#pragma once

#include <vector>

#include "platform/StateView.h"

namespace zeb::x11 {

// Runs the window on the caller's thread until the model closes it; false
// when the display cannot be reached.
bool RunModal(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers, const char* szTitle);

// A message with an OK button, closed by the button, Enter or ESC.
bool RunMessageBox(const char* szCaption, const char* szMessage);

} // namespace zeb::x11
