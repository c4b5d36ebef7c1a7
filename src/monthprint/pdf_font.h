// The typeface of PDF pages: DejaVu Sans Mono (Debian fonts-dejavu-core), regular and
// bold. A monospaced face keeps a cell's columns as the printer has them, and this one has
// every character of code page 437 (accented letters, box and line characters, the
// bullet). It is found through fontconfig, or at its Debian path where fontconfig does not
// know it; another family is never substituted silently. The PDF embeds the glyphs used.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace tembrola::monthprint {

class PdfFont {
 public:
  static constexpr const char* kFamily = "DejaVu Sans Mono";

  // Raises platform::DeviceError 68 (the destination cannot be made) when the face is
  // missing, with a message naming the package to install.
  static PdfFont load();

  cairo_font_face_t* regular() const { return regular_.get(); }
  cairo_font_face_t* bold() const { return bold_.get(); }
  const std::string& file() const { return file_; }  // the regular face's font file

  // True when the regular face has a glyph of its own for the character.
  bool covers(char32_t codePoint) const;

 private:
  struct FaceRelease {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
  };
  using Face = std::unique_ptr<cairo_font_face_t, FaceRelease>;
  PdfFont(Face regular, Face bold, std::string file)
      : regular_(std::move(regular)), bold_(std::move(bold)), file_(std::move(file)) {}
  Face regular_;
  Face bold_;
  std::string file_;
};

}  // namespace tembrola::monthprint
