// The field editor every form uses: the caller draws the form on the work page, lists its
// input fields and hands over the keyboard. The editor moves a cursor through the fields,
// overwrites, inserts and deletes within a field, and returns when the user presses Enter
// or Esc; the caller decides what comes next.
//
// The editor keeps no buffer: the screen is the only copy of what was typed. After Enter the
// caller reads the fields back from the cells (fieldText). Current field and cursor column
// keep their values after the editor returns, so a caller can send the user back to one
// field with editField.
//
// Keys are read as typing (platform::KeyContext::kTyping): Esc and a letter that arrive
// together are Alt + the letter, so Alt+D inserts the date and any other Alt + letter only
// beeps; Esc alone still leaves the form.
//
// Pasted text goes into the current field as typed text, up to the field's end (the bell
// where it does not fit); it never moves on to another field or acts as a key.
//
// F1 shows the three help boxes and F2 the month view over the form; both come back to the
// same field and column.
//
// REQUIRES for every entry point: 1 to 25 fields, each within one row with first column <=
// last column, 1 <= currentField <= fields.size(), and the form on the active page (the
// work page).
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace tembrola::editing {

// The form the editor serves; it chooses the colour of typed text and which characters a
// field takes.
enum class EditorMode {
  kA,  // an entry line (Add, Update, Post Add): any character, bright white on blue
  kC,  // the day count of a daily entry: digits only, yellow on black
  kP,  // the print dialog: digits only, yellow on black
  kO,  // the printer codes: digits only, yellow on black
};

// How the user left the editor.
enum class EditorExit { kEnter, kEscape };

// One input field: a run of cells on one row, both end columns included.
struct Field {
  int row;
  int firstColumn;
  int lastColumn;
};

inline constexpr int kMaxFields = 25;

struct FieldEditor {
  EditorMode mode = EditorMode::kA;
  std::vector<Field> fields;  // visited in this order; field n is fields[n - 1]
  int currentField = 1;
  int cursorColumn = 0;

  // Field 1, first column: the start of a fresh form.
  EditorExit editFields(shell::App& app);
  // The current field's first column: sends the user back to one field.
  EditorExit editField(shell::App& app);
  // Where the cursor stands.
  EditorExit resume(shell::App& app);

  // The characters on the screen in field n (1-based), blanks included.
  std::string fieldText(const shell::App& app, int field) const;

  const Field& current() const { return fields[static_cast<std::size_t>(currentField - 1)]; }
};

}  // namespace tembrola::editing
