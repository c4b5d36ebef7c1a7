// The entry function of the PDF module: its one exported symbol.
#include "monthprint/pdf_module.h"
#include "monthprint/pdf_pages.h"

namespace {
using namespace tembrola::monthprint;

std::unique_ptr<PageSink> openPdfPages(const std::filesystem::path& destination, const Paper& paper) {
  return std::make_unique<PdfPages>(destination, paper);
}

constexpr PdfModule kTable{{kPdfModuleInterface, sizeof(PdfModule)}, &openPdfPages};
}  // namespace

TEMBROLA_MODULE_ENTRY const tembrola::platform::ModuleStamp* tembrola_pdf_module() { return &kTable.stamp; }
