#include "shell/save_problem.h"

#include <cstring>
#include <string_view>

#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
constexpr std::string_view kRetryChoices = "Make room, then: R-Retry  C-Calendar  G-Give up";
constexpr std::string_view kRetryOnlyChoices = "Make room, then: R-Retry  G-Give up";
constexpr std::size_t kLineWidth = 78;

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void tellProblem(App& app, const std::string& fileName, int cause, bool mayGoBack) {
  platform::Screen& screen = app.io.screen;
  std::string line = "Cannot save " + trimmed(fileName) + ": " + std::strerror(cause) + " (error " +
                     std::to_string(cause) + ")";
  line.resize(std::min(line.size(), kLineWidth));
  screen.setColour(platform::kBlinkingYellow, platform::kBlack);
  screen.write(line);
  screen.endLine();
  screen.setColour(platform::kYellow, platform::kBlack);
  screen.write(mayGoBack ? kRetryChoices : kRetryOnlyChoices);
  screen.endLine();
  screen.setColour(platform::kWhite, platform::kBlack);
  app.io.bell();
}
}  // namespace

SaveOutcome saveOrAsk(App& app, int table, std::string& fileName, bool mayGoBack) {
  for (;;) {
    const int result = app.tables.save(table, fileName);
    if (result == 0) return SaveOutcome::kSaved;
    tellProblem(app, fileName, app.tables.lastSaveCause(), mayGoBack);
    for (;;) {
      const std::uint8_t choice = foldKey(app.io.waitKey());
      if (choice == 'R') break;
      if (choice == 'C' && mayGoBack) return SaveOutcome::kWentBack;
      if (choice == 'G') exitError(app, result);
      app.io.bell();
    }
  }
}

}  // namespace tembrola::shell
