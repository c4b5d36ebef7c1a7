// The printers whose setup codes the program knows, with the bytes each needs in front of
// a month page: landscape, condensed type so that 172 characters fit a line, and 8 lines
// per inch. Option "0" stands for codes the user types in as decimal numbers.
#pragma once

#include <array>
#include <string_view>

namespace tembrola::monthprint {

struct PredefinedPrinter {
  char option;             // the menu key, "1" to "5"
  std::string_view name;   // as the menu shows it
  std::string_view codes;  // sent unchanged, in this order
};

namespace printer_codes {
// PCL: reset; landscape, top margin 2 lines, 5.647/48 inch per line, 66 lines of text;
// compressed pitch.
inline constexpr std::string_view kLaserJet = "\x1B" "E" "\x1B" "&l1o2e5.647c66F" "\x1B" "&k2S";
// Condensed mode; 1/8 inch line spacing.
inline constexpr std::string_view kProprinter = "\x0F" "\x1B" "0";
inline constexpr std::string_view kTandy = "\x1B" "\x14" "\x1B" "8";
// ESC/P: 15 characters per inch; 1/8 inch line spacing.
inline constexpr std::string_view kEpson = "\x1B" "g" "\x1B" "0";
inline constexpr std::string_view kOkidata = "\x1D" "\x1B" "8";
static_assert(kLaserJet.size() == 23 && kProprinter.size() == 3 && kTandy.size() == 4 && kEpson.size() == 4 &&
              kOkidata.size() == 3);
}  // namespace printer_codes

// The menu's options 1 to 5 in menu order.
inline constexpr std::array<PredefinedPrinter, 5> kPredefinedPrinters{{
    {'1', "Hewlett Packard LASERJET", printer_codes::kLaserJet},
    {'2', "IBM Proprinter II", printer_codes::kProprinter},
    {'3', "Tandy 2100/2110", printer_codes::kTandy},
    {'4', "EPSON LQ-2550", printer_codes::kEpson},
    {'5', "OKIDATA Microline 193", printer_codes::kOkidata},
}};

// Option 0: the codes are typed in.
inline constexpr char kTypedCodesOption = '0';
inline constexpr std::string_view kTypedCodesName = "Display & Enter ACSII Code";

// The predefined printer chosen by a menu key, or nullptr.
constexpr const PredefinedPrinter* predefinedPrinter(char option) {
  for (const PredefinedPrinter& printer : kPredefinedPrinters)
    if (printer.option == option) return &printer;
  return nullptr;
}

}  // namespace tembrola::monthprint
