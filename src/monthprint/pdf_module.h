// The PDF module: drawing PDF pages needs cairo (and fontconfig, freetype, X11 libraries
// behind it), so PdfPages and what it draws with live in the module "pdf", loaded when a
// print run first sends a page to a PDF (see platform/module_loader.h). The rest of the
// program takes its PDF pages from pdfPages().
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "monthprint/page_sink.h"
#include "monthprint/paper.h"
#include "platform/module_loader.h"

namespace tembrola::monthprint {

struct PdfModule {
  platform::ModuleStamp stamp;
  // PdfPages (pdf_pages.h) for the destination on the paper.
  std::unique_ptr<PageSink> (*openPdfPages)(const std::filesystem::path& destination, const Paper& paper);
};

inline constexpr std::uint32_t kPdfModuleInterface = 1;
inline constexpr platform::ModuleRequest kPdfModuleRequest{
    "pdf", "PDF", "tembrola_pdf_module", {kPdfModuleInterface, sizeof(PdfModule)}};

// PDF pages for the destination, as PdfPages makes them. The module is loaded at the first
// page, as a device statement of the run: a module that cannot be had is the run's
// platform::DeviceError 68 (the destination cannot be made), saying why; nothing is written.
std::unique_ptr<PageSink> pdfPages(std::filesystem::path destination, const Paper& paper);

}  // namespace tembrola::monthprint
