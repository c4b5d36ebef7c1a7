/*
 * Collects month pages into one PDF document held in memory and gives it to the replaced file at
 * finish(). cairo's PDF surface writes through take() into document_. startDocument() makes the
 * temporary file on every send, but builds the font, painter, surface and context only at the
 * first page. send() draws one page after its keyboard checks. finish() closes the surface once
 * and commits the bytes, both as device statements.
 */
#include "monthprint/pdf_pages.h"

#include <cairo-pdf.h>

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/device_error.h"
#include "shell/app.h"

namespace tembrola::monthprint {

namespace {
using namespace platform::error_number;

std::string trimmed(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  // Only trailing spaces are removed; a title of nothing but blanks becomes empty.
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

void raiseOnCairoError(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw platform::DeviceError(kDeviceFault, std::string("PDF drawing failed: ") + cairo_status_to_string(status));
}
}  // namespace

PdfPages::PdfPages(std::filesystem::path destination, const Paper& paper)
    : file_(std::move(destination)), paper_(paper) {}

PdfPages::~PdfPages() {
  // An unfinished document is dropped: the surface goes before the bytes it writes to, and
  // the temporary file (if any) is removed by file_.
  cr_.reset();
  // The context goes first because it holds its own reference to the surface. Destroying the
  // surface can still flush bytes through take(), so this must happen while document_ is alive.
  surface_.reset();
}

cairo_status_t PdfPages::take(void* self, const unsigned char* data, unsigned int length) {
  static_cast<PdfPages*>(self)->document_.append(reinterpret_cast<const char*>(data), length);
  // Appending to memory does not report failure, so every chunk tells cairo it succeeded.
  return CAIRO_STATUS_SUCCESS;
}

void PdfPages::startDocument(const PageHeading& heading) {
  if (int e = file_.create(); e != 0)
    throw platform::DeviceError(kDeviceUnavailable, e == platform::ReplacedFile::kNotAFile
                                                        ? file_.target().string() + " is a pipe or device, not a file"
                                                        : "cannot write beside " + file_.target().string() + ": " +
                                                              std::strerror(e));
  // Once the surface exists, the rest of the setup has already run; later pages repeat only the
  // file step above.
  if (surface_) return;
  font_.emplace(PdfFont::load());
  painter_.emplace(*font_, paper_);
  surface_.reset(cairo_pdf_surface_create_for_stream(&PdfPages::take, this, paper_.width, paper_.height));
  raiseOnCairoError(cairo_surface_status(surface_.get()));
  // cairo metadata takes UTF-8, so the code page 437 title is converted after its trailing blanks
  // are dropped.
  const std::string title = platform::cp437ToUtf8(trimmed(heading.calendarTitle));
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  const std::string creator = std::string("Tembrola ") + shell::kVersionText;
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
  cr_.reset(cairo_create(surface_.get()));
  raiseOnCairoError(cairo_status(cr_.get()));
}

MonthResult PdfPages::send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) {
  // The same keyboard checks as on the printer; a page stopped there is left out whole.
  for (int n = 1; n <= page_layout::kLines; ++n)
    if (isGridLine(n) && control.stopRequested()) return MonthResult::kStop;
  control.deviceStatement([&] { startDocument(heading); });
  painter_->paint(cr_.get(), grid, heading);
  cairo_show_page(cr_.get());
  // cairo records drawing failures on the context, so the status is read back after the page is
  // shown.
  control.deviceStatement([&] { raiseOnCairoError(cairo_status(cr_.get())); });
  ++pages_;
  return MonthResult::kGoOn;
}

void PdfPages::finish(PrintControl& control) {
  // With no page sent there is no surface, and nothing is committed.
  if (pages_ == 0) return;
  // finished_ stops a retried statement from finishing the surface twice; only the commit is
  // repeated.
  if (!finished_) {
    cr_.reset();
    cairo_surface_finish(surface_.get());
    finished_ = true;
  }
  control.deviceStatement([&] {
    raiseOnCairoError(cairo_surface_status(surface_.get()));
    if (int e = file_.commit(document_); e != 0)
      throw platform::DeviceError(kDeviceFault, "cannot write " + file_.target().string() + ": " + std::strerror(e));
  });
}

}  // namespace tembrola::monthprint
