#include "editing/field_editor.h"

#include <algorithm>
#include <cassert>

#include "editing/help_boxes.h"
#include "monthprint/month_view.h"
#include "platform/colour.h"
#include "platform/key.h"

namespace tembrola::editing {

namespace {

using platform::Key;
using platform::ScanCode;

constexpr char kBlank = ' ';
// The cursor of the editor: a low underline.
constexpr int kCursorFirstScanLine = 6;
constexpr int kCursorLastScanLine = 7;
// The current date needs its 8 characters inside the field; the cursor then moves one
// cell past it.
constexpr int kShortDateWidth = 8;
constexpr int kShortDateAdvance = kShortDateWidth + 1;

struct ModeStyle {
  int foreground;
  int background;
  bool digitsOnly;
};

constexpr ModeStyle styleOf(EditorMode mode) {
  switch (mode) {
    case EditorMode::kA: return {platform::kBrightWhite, platform::kBlue, false};
    case EditorMode::kC:
    case EditorMode::kP:
    case EditorMode::kO: break;
  }
  return {platform::kYellow, platform::kBlack, true};
}

// What the key loop does after a key.
enum class After {
  kResume,  // set cursor and colour again, then read the next key
  kWait,    // read the next key as things stand
  kEnter,
  kEscape,
};

class KeyHandler {
 public:
  KeyHandler(FieldEditor& editor, shell::App& app) : ed_(editor), app_(app), screen_(app.io.screen) {}

  After handle(const platform::Input& input) {
    if (input.isPaste()) return pasted(input.pasted);
    const Key& key = input.key;
    if (key.isExtended()) return handleExtended(key.scan);
    switch (key.code) {
      case platform::kEnter: return After::kEnter;
      case platform::kEscape: return After::kEscape;
      case platform::kLineFeed: return After::kWait;  // Ctrl+Enter is ignored
      case platform::kBackspace: return backspace();
      case platform::kTab: return goToField(nextField(), FieldEnd::kFirst);
      default: return typed(static_cast<char>(key.code));
    }
  }

 private:
  enum class FieldEnd { kFirst, kLast };

  After handleExtended(ScanCode scan) {
    switch (scan) {
      case ScanCode::kRight: return moveRight(1);
      case ScanCode::kLeft: return moveLeft();
      case ScanCode::kShiftTab: return goToField(previousField(), FieldEnd::kFirst);
      case ScanCode::kInsert: return insertBlank();
      case ScanCode::kDelete: return deleteCharacter();
      case ScanCode::kEnd: return toEndOfText();
      case ScanCode::kHome: return goToField(ed_.currentField, FieldEnd::kFirst);
      case ScanCode::kCtrlEnd: return eraseToEnd();
      case ScanCode::kCtrlHome: return goToField(1, FieldEnd::kFirst);
      case ScanCode::kAltD: return insertShortDate();
      case ScanCode::kF1:
        showAllHelpBoxes(app_);
        return After::kResume;
      case ScanCode::kF2:
        monthprint::openMonthView(app_);
        return After::kResume;
      default:
        app_.io.bell();
        return After::kWait;
    }
  }

  const Field& field() const { return ed_.current(); }
  int fieldCount() const { return static_cast<int>(ed_.fields.size()); }
  int nextField() const { return ed_.currentField % fieldCount() + 1; }
  int previousField() const { return ed_.currentField == 1 ? fieldCount() : ed_.currentField - 1; }

  After goToField(int number, FieldEnd end) {
    ed_.currentField = number;
    ed_.cursorColumn = end == FieldEnd::kFirst ? field().firstColumn : field().lastColumn;
    return After::kResume;
  }

  // Past the field's last column the next field's first column follows.
  After moveRight(int cells) {
    ed_.cursorColumn += cells;
    if (ed_.cursorColumn > field().lastColumn) return goToField(nextField(), FieldEnd::kFirst);
    return After::kResume;
  }

  After moveLeft() {
    if (--ed_.cursorColumn < field().firstColumn) return goToField(previousField(), FieldEnd::kLast);
    return After::kResume;
  }

  // Writes text at a column of the current field in the mode's colour.
  void writeAt(int column, std::string_view text) {
    const ModeStyle style = styleOf(ed_.mode);
    screen_.setColour(style.foreground, style.background);
    screen_.locate(field().row, column);
    screen_.write(text);
  }

  // The cells from the cursor to the field's end, and the length up to the last non-blank.
  struct RestOfField {
    std::string text;
    int width;
    int length;
  };
  RestOfField restOfField() const {
    RestOfField rest;
    rest.width = field().lastColumn - ed_.cursorColumn + 1;
    rest.length = screen_.readScreenText(
        platform::Screen::position(screen_.activePage(), field().row, ed_.cursorColumn), rest.width, rest.text);
    return rest;
  }

  After typed(char c) {
    writeAt(ed_.cursorColumn, std::string_view(&c, 1));
    if (styleOf(ed_.mode).digitsOnly && (c < '0' || c > '9')) {
      app_.io.bell();  // the refused character stays under the cursor for the next key
      return After::kResume;
    }
    return moveRight(1);
  }

  // Pasted text is typed into the current field only: it stops at the field's end, or at the
  // first character the field refuses, with the bell; the cursor stays in the field then.
  After pasted(std::string_view text) {
    const auto room = static_cast<std::size_t>(field().lastColumn - ed_.cursorColumn + 1);
    std::size_t count = std::min(text.size(), room);
    if (styleOf(ed_.mode).digitsOnly) {
      const auto refused = text.find_first_not_of("0123456789");
      if (refused != std::string_view::npos) count = std::min(count, refused);
    }
    if (count > 0) writeAt(ed_.cursorColumn, text.substr(0, count));
    if (count == text.size()) return moveRight(static_cast<int>(count));
    app_.io.bell();
    ed_.cursorColumn = std::min(ed_.cursorColumn + static_cast<int>(count), field().lastColumn);
    return After::kResume;
  }

  After backspace() {
    if (ed_.cursorColumn == field().firstColumn) return After::kResume;
    --ed_.cursorColumn;
    writeAt(ed_.cursorColumn, std::string_view(&kBlank, 1));
    return After::kResume;
  }

  // One blank at the cursor; the text behind it moves right and loses its last cell if it
  // reached the field's end.
  After insertBlank() {
    const RestOfField rest = restOfField();
    const int kept = rest.length == rest.width ? rest.width - 1 : rest.length;
    writeAt(ed_.cursorColumn, kBlank + rest.text.substr(0, static_cast<std::size_t>(kept)));
    return After::kResume;
  }

  After deleteCharacter() {
    const RestOfField rest = restOfField();
    if (rest.length < 2)
      writeAt(ed_.cursorColumn, std::string_view(&kBlank, 1));
    else
      writeAt(ed_.cursorColumn, rest.text.substr(1, static_cast<std::size_t>(rest.length - 1)) + kBlank);
    return After::kResume;
  }

  After toEndOfText() {
    const RestOfField rest = restOfField();
    if (rest.length > 0) ed_.cursorColumn = std::min(ed_.cursorColumn + rest.length, field().lastColumn);
    return After::kResume;
  }

  After eraseToEnd() {
    writeAt(ed_.cursorColumn, std::string(static_cast<std::size_t>(field().lastColumn - ed_.cursorColumn + 1), kBlank));
    return After::kResume;
  }

  After insertShortDate() {
    if (ed_.cursorColumn + kShortDateWidth - 1 > field().lastColumn) {
      app_.io.bell();
      return After::kResume;
    }
    writeAt(ed_.cursorColumn, std::string_view(app_.today.shortDate).substr(0, kShortDateWidth));
    return moveRight(kShortDateAdvance);
  }

  FieldEditor& ed_;
  shell::App& app_;
  platform::Screen& screen_;
};

[[maybe_unused]] bool isUsableForm(const FieldEditor& editor) {
  const int count = static_cast<int>(editor.fields.size());
  if (count < 1 || count > kMaxFields || editor.currentField < 1 || editor.currentField > count) return false;
  return std::all_of(editor.fields.begin(), editor.fields.end(), [](const Field& f) {
    return f.row >= 1 && f.row <= platform::kRows && f.firstColumn >= 1 && f.firstColumn <= f.lastColumn &&
           f.lastColumn <= platform::kColumns;
  });
}

}  // namespace

EditorExit FieldEditor::editFields(shell::App& app) {
  currentField = 1;
  return editField(app);
}

EditorExit FieldEditor::editField(shell::App& app) {
  assert(isUsableForm(*this));
  cursorColumn = current().firstColumn;
  return resume(app);
}

EditorExit FieldEditor::resume(shell::App& app) {
  assert(isUsableForm(*this));
  platform::Screen& screen = app.io.screen;
  KeyHandler handler(*this, app);
  for (;;) {
    const ModeStyle style = styleOf(mode);
    screen.locate(current().row, cursorColumn, true);
    screen.setCursorShape(kCursorFirstScanLine, kCursorLastScanLine);
    screen.setColour(style.foreground, style.background);

    After after;
    do {
      after = handler.handle(app.io.waitInput(platform::KeyContext::kTyping));
    } while (after == After::kWait);
    if (after == After::kEnter) return EditorExit::kEnter;
    if (after == After::kEscape) return EditorExit::kEscape;
  }
}

std::string FieldEditor::fieldText(const shell::App& app, int field) const {
  const Field& f = fields.at(static_cast<std::size_t>(field - 1));
  return app.io.screen.readText(f.row, f.firstColumn, f.lastColumn - f.firstColumn + 1);
}

}  // namespace tembrola::editing
