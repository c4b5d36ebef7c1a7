#include "exchange/event_text.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <iconv.h>
#include <locale.h>

#include "exchange/utf8_text.h"
#include "platform/cp437.h"

namespace tembrola::exchange {

namespace {
constexpr char kBlank = ' ';
constexpr char kUnknown = '?';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
constexpr std::size_t kSpellingRoom = 16;  // ASCII spellings are a few letters ("EUR")

// The C library's transliteration tables come with its UTF-8 locale; the program's own
// locale stays as it is (only this thread's is switched, for the call).
class Transliterator {
 public:
  Transliterator() {
    locale_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    const locale_t previous = ::uselocale(locale_);
    converter_ = ::iconv_open("ASCII//TRANSLIT", "UTF-8");
    ::uselocale(previous);
  }
  ~Transliterator() {
    if (converter_ != kNoConverter) ::iconv_close(converter_);
    if (locale_ != static_cast<locale_t>(nullptr)) ::freelocale(locale_);
  }
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // Printable ASCII for the character, or nothing.
  std::string spell(char32_t codePoint) {
    if (converter_ == kNoConverter) return {};
    std::string in;
    platform::appendUtf8(in, codePoint);
    char outBuffer[kSpellingRoom];
    char* inPtr = in.data();
    char* outPtr = outBuffer;
    std::size_t inLeft = in.size(), outLeft = sizeof outBuffer;
    const locale_t previous = ::uselocale(locale_);
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = ::iconv(converter_, &inPtr, &inLeft, &outPtr, &outLeft);
    ::uselocale(previous);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    std::string out(outBuffer, static_cast<std::size_t>(outPtr - outBuffer));
    for (char c : out) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < kFirstPrintable || byte > kLastPrintable || c == kUnknown) return {};
    }
    return out;
  }

 private:
  static inline const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
  locale_t locale_ = static_cast<locale_t>(nullptr);
  iconv_t converter_ = kNoConverter;
};

// One converter for the whole run, made when the first character needs it: most texts
// never do, and making one opens the locale's files again.
Transliterator& transliterator() {
  static Transliterator converter;
  return converter;
}
}  // namespace

std::string entryTextToUtf8(std::string_view cp437Text) {
  const std::size_t end = cp437Text.find_last_not_of(kBlank);
  return platform::cp437ToUtf8(cp437Text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string utf8ToEntryText(std::string_view utf8) {
  int replaced = 0;
  return utf8ToEntryText(utf8, replaced);
}

std::string utf8ToEntryText(std::string_view utf8, int& replaced) {
  replaced = 0;
  std::string text;
  text.reserve(utf8.size());
  // Plain ASCII (most texts) composes with nothing and is its own code page 437 form.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) <= kLastPrintable; })) {
    for (char c : utf8) text.push_back(static_cast<unsigned char>(c) < kFirstPrintable ? kBlank : c);
    return text;
  }
  for (char32_t c : composed(decodeUtf8(utf8))) {
    if (c < kFirstPrintable) {
      text.push_back(kBlank);
      ++replaced;
      continue;
    }
    if (const auto byte = platform::unicodeToCp437(c)) {
      text.push_back(static_cast<char>(*byte));
      continue;
    }
    ++replaced;
    const std::string spelled = transliterator().spell(c);
    text += spelled.empty() ? std::string(1, kUnknown) : spelled;
  }
  return text;
}

std::string foldedForSearch(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  for (char32_t c : composed(decodeUtf8(utf8))) {
    if (c <= kLastPrintable) {
      text.push_back(lower(static_cast<char>(c)));
      continue;
    }
    const std::string spelled = transliterator().spell(c);
    if (spelled.empty()) {
      platform::appendUtf8(text, c);
      continue;
    }
    for (char s : spelled) text.push_back(lower(s));
  }
  return text;
}

std::size_t utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace tembrola::exchange
