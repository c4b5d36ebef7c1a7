#include "monthprint/pdf_module.h"

#include <utility>

#include "platform/device_error.h"

namespace tembrola::monthprint {

namespace {
// Stands for the module's PdfPages until the first page comes.
class PdfPagesOnDemand : public PageSink {
 public:
  PdfPagesOnDemand(std::filesystem::path destination, const Paper& paper)
      : destination_(std::move(destination)), paper_(paper) {}

  MonthResult send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) override {
    if (!pages_) control.deviceStatement([&] { open(); });
    return pages_->send(grid, heading, control);
  }
  void finish(PrintControl& control) override {
    if (pages_) pages_->finish(control);
  }

 private:
  void open() {
    std::string problem;
    const PdfModule* module = platform::moduleTable<PdfModule>(kPdfModuleRequest, problem);
    if (module == nullptr) throw platform::DeviceError(platform::error_number::kDeviceUnavailable, problem);
    pages_ = module->openPdfPages(destination_, paper_);
  }

  std::filesystem::path destination_;
  Paper paper_;
  std::unique_ptr<PageSink> pages_;
};
}  // namespace

std::unique_ptr<PageSink> pdfPages(std::filesystem::path destination, const Paper& paper) {
  return std::make_unique<PdfPagesOnDemand>(std::move(destination), paper);
}

}  // namespace tembrola::monthprint

#if defined(__SANITIZE_ADDRESS__)
// Builds with LeakSanitizer: fontconfig, which the PDF module brings in, keeps a few bytes
// of its configuration, read once per process, that it never gives back; that is not a
// leak of this program. The sanitizer asks the program itself, so this lives outside the
// module and is exported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
