// Month pages as one PDF document: a landscape page per month sent, in the order sent.
// The document grows in memory while the run goes on and replaces the destination file
// whole at finish() (written beside it, flushed, renamed over it), so an interrupted or
// failed run leaves the previous document as it was. A run that finishes no page writes
// no file; a run stopped after some pages writes those.
//
// Printer codes are never part of a PDF. Device statements: the temporary file is made
// before the first page is drawn (DeviceError 68 when it cannot be, or when the destination
// is a pipe or a device, which a PDF never replaces), the document is
// written at finish() (DeviceError 25 when that fails; the statement can be tried again).
#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "monthprint/page_sink.h"
#include "monthprint/paper.h"
#include "monthprint/pdf_font.h"
#include "monthprint/pdf_painter.h"
#include "platform/replaced_file.h"

namespace tembrola::monthprint {

class PdfPages : public PageSink {
 public:
  PdfPages(std::filesystem::path destination, const Paper& paper);
  ~PdfPages() override;
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  MonthResult send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) override;
  void finish(PrintControl& control) override;

  int pages() const { return pages_; }

 private:
  void startDocument(const PageHeading& heading);
  static cairo_status_t take(void* self, const unsigned char* data, unsigned int length);

  struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  };

  platform::ReplacedFile file_;
  Paper paper_;
  std::string document_;  // the PDF bytes as cairo writes them
  std::optional<PdfFont> font_;
  std::optional<PdfPainter> painter_;
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface_;  // after document_: it writes there
  std::unique_ptr<cairo_t, ContextRelease> cr_;
  int pages_ = 0;
  bool finished_ = false;
};

}  // namespace tembrola::monthprint
