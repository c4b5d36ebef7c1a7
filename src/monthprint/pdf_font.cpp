/*
 * Finds the regular and bold faces of the PDF typeface and wraps them as cairo font faces. Each
 * style is looked up first through fontconfig, and a match counts only when it is the named family
 * and its file exists. Failing that, the face is looked up by file name in a fixed folder. load()
 * raises a device error only when the regular face cannot be found; a missing bold face is
 * replaced by the regular one. covers() asks the regular face whether it has a glyph for one
 * character.
 */
#include "monthprint/pdf_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <filesystem>

#include "platform/cp437.h"
#include "platform/device_error.h"

namespace tembrola::monthprint {

namespace {

constexpr const char* kDebianFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kRegularFile = "DejaVuSansMono.ttf";
constexpr const char* kBoldFile = "DejaVuSansMono-Bold.ttf";
constexpr const char* kPackage = "fonts-dejavu-core";

struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

std::string stringOf(const FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // A missing property gives an empty string, which later matches neither the family name nor an
  // existing file.
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// The face fontconfig finds for the family and style, or nothing when it would give
// another family instead.
Pattern matchedFace(const char* style) {
  Pattern wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(PdfFont::kFamily));
  FcPatternAddString(wanted.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  // Configuration and default substitution must run before FcFontMatch, which returns its best
  // candidate even from another family; that is why the family is checked below.
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, wanted.get(), &result));
  if (!found || stringOf(found.get(), FC_FAMILY) != PdfFont::kFamily) return nullptr;
  // A face that fontconfig lists but whose file is gone counts as not found, so the fixed-folder
  // lookup still gets its turn.
  if (!std::filesystem::exists(stringOf(found.get(), FC_FILE))) return nullptr;
  return found;
}

// The face at its Debian path, when fontconfig does not know it.
Pattern faceAtDebianPath(const char* fileName) {
  const std::string path = std::string(kDebianFolder) + fileName;
  if (!std::filesystem::exists(path)) return nullptr;
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
  // Index 0 selects the first face stored in the font file.
  FcPatternAddInteger(pattern.get(), FC_INDEX, 0);
  return pattern;
}

Pattern faceOf(const char* style, const char* fileName) {
  Pattern face = matchedFace(style);
  return face ? std::move(face) : faceAtDebianPath(fileName);
}

}  // namespace

PdfFont PdfFont::load() {
  Pattern regular = faceOf("Book", kRegularFile);
  if (!regular)
    throw platform::DeviceError(platform::error_number::kDeviceUnavailable,
                                std::string("the font ") + kFamily + " is missing (Debian package " + kPackage + ")");
  Pattern bold = faceOf("Bold", kBoldFile);
  const std::string file = stringOf(regular.get(), FC_FILE);
  Face regularFace(cairo_ft_font_face_create_for_pattern(regular.get()));
  // Without the bold face, headings are set in the regular one.
  Face boldFace(bold ? cairo_ft_font_face_create_for_pattern(bold.get()) : cairo_font_face_reference(regularFace.get()));
  return PdfFont(std::move(regularFace), std::move(boldFace), file);
}

bool PdfFont::covers(char32_t codePoint) const {
  std::string text;
  platform::appendUtf8(text, codePoint);
  cairo_matrix_t size;
  cairo_matrix_init_identity(&size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(regular_.get(), &size, &size, options);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(font, 0, 0, text.c_str(), static_cast<int>(text.size()),
                                                                 &glyphs, &count, nullptr, nullptr, nullptr);
  constexpr unsigned long kMissingGlyph = 0;  // the .notdef glyph stands in for a missing character
  // Shaping one character must give exactly one glyph, and glyph index 0 means the font put in its
  // missing-character glyph.
  const bool covered = status == CAIRO_STATUS_SUCCESS && count == 1 && glyphs[0].index != kMissingGlyph;
  cairo_glyph_free(glyphs);
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
  return covered;
}

}  // namespace tembrola::monthprint
