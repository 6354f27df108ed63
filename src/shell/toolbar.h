#pragma once
// The main window's toolbar and the handlers of its board-file list.

class QToolBar;

namespace tvx {
class FileListBox;

namespace toolbar {

// Fills the toolbar with its five buttons and connects the board-file list.
void build(QToolBar* bar, FileListBox* jobfile);

// Button handlers by key: "openjob", "savejob", "connect", "prevfile",
// "nextfile"; another key does nothing.
void buttonClick(const char* key);

// The board-file list: a click opens the selected board file; a double click
// (always after a click) opens it once more with its own caption.
void jobfile_Click();
void jobfile_DblClick();

} // namespace toolbar
} // namespace tvx
