// Makes the work page the active page for the lifetime of the guard, so a pop-up draws
// where it saves and restores; the previous active page comes back afterwards. The
// visible page is left alone. Callers normally have the work page active already.
#pragma once

#include "editing/save_area.h"
#include "platform/screen.h"

namespace tembrola::editing {

class WorkPageActive {
 public:
  explicit WorkPageActive(platform::Screen& screen) : screen_(screen), previous_(screen.activePage()) {
    if (previous_ != kWorkPage) screen_.selectPages(kWorkPage, screen_.visiblePage());
  }
  ~WorkPageActive() {
    if (previous_ != kWorkPage) screen_.selectPages(previous_, screen_.visiblePage());
  }
  WorkPageActive(const WorkPageActive&) = delete;
  WorkPageActive& operator=(const WorkPageActive&) = delete;

 private:
  platform::Screen& screen_;
  int previous_;
};

}  // namespace tembrola::editing
