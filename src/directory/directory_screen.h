// The calendar directory screen: its template on page 3, loading the directory and its
// settings, and the calendar list. Each step returns the step that follows.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::directory {

// Rows of the directory screen.
namespace directory_screen {
constexpr int kListFirstRow = 6;     // display number 1 stands on row 6
constexpr int kListColumn = 24;      // the display number; the title from column 26
constexpr int kPromptTop = 17;       // the prompt area is a text window
constexpr int kPromptBottom = 23;
}  // namespace directory_screen

// Draws the directory frame on page 3 while page 2 stays visible; once per run.
void drawDirectoryTemplate(shell::App& app);

// Page 3 onto page 2, page 2 active and visible.
shell::Step showDirectory(shell::App& app);
// Loads the directory table and reads the printer codes, highlight range and end key.
shell::Step loadDirectory(shell::App& app);
// Lists the calendars in key order; the prompt area becomes the text window.
shell::Step listCalendars(shell::App& app);

// True when the directory file on disk is no longer the one last loaded (a command such as
// `create` or `delete` changed it, or another program replaced it).
bool directoryChangedOnDisk(const shell::App& app);
// Loads the directory again and lists it afresh while the prompt area is in use: the list
// and the settings are what the file holds now, the prompt area is the text window and the
// colour is the prompt's, 7 on 0. The caller writes its prompt again.
void relistDirectory(shell::App& app);

}  // namespace tembrola::directory
