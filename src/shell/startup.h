// Start-up in its fixed order: the pages cleared, the banner on page 1 (the directory is
// loaded and released once, so a directory that cannot be loaded ends the program before
// anything else happens), the directory template on page 3, the work file opened, the
// entries template on page 0. The directory loop follows.
#pragma once

#include <functional>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::shell {

struct TemplatePainters {
  std::function<void(App&)> directory;  // page 3
  std::function<void(App&)> entries;    // page 0
};

Step startUp(App& app, const TemplatePainters& painters);

// Draws the banner on page 1, which stays there as the backdrop of printing.
void drawBanner(App& app);

}  // namespace tembrola::shell
