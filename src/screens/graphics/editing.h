#pragma once
// What the element editor and the placement by mouse need without a window:
// the editor's type list, the default box of a new element, the fields a new
// element must have, the drop position of a dragged box, and the walks that
// step through a screen's elements of one type.

#include "screens/graphics/elements.h"
#include "screens/graphics/graphicsfile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tvx::screens {

// One entry of the editor's type list.
struct TypeEntry {
    const char* entry;  // list text
    const char* tag;    // type tag ("" for the two button entries)
    const char* prompt; // point prompt ("" leaves it as it is)
};

constexpr int kTypeSetupButtons = 1;
constexpr int kTypeSchedulePosition = 8;
constexpr int kTypeQorLogic = 14;

const std::array<TypeEntry, 15>& typeEntries();
// The type list's entry for a tag (-1: none).
int typeEntryOf(QStringView tag);
// The kind of box an entry of the type list places: 2-5 and 10-12 value
// boxes, 6-9 entry boxes, 13 and 14 logic-variable boxes, else none.
BoxKind entryBoxKind(int entry);
// The number-format list.
QStringList numberFormats();

// The editor's boxes: 0 name, 1 button text, 2 picture path, 3 board address,
// 4 point, 5 left, 6 top, 7 width, 8 height, 9 schedule type.
using EditBoxes = std::array<QString, 10>;

// The defaults of a new element ("Add New", "Default Settings").
void defaultSettings(EditBoxes& bdat, QString& digit, int typeEntry);
// The first of point, left, top, width and height that is empty, or -1.
int firstEmptyField(const EditBoxes& bdat);

// Where a box of `size` twips dropped at `at` starts: at - size / 2, as
// decimal text (an odd size gives a half twip).
QString dropStart(int at, int size);

// The result of stepping: `found` when a record of the wanted type and
// screen was reached; `shown` is what the editor then shows: the found
// element, or the last record looked at with name to height blanked.
struct Step {
    bool found = false;
    Element shown;
};
// From `current` (the element the editor shows) to the next / previous
// element whose tag is `tag` on screen `screen`. An empty record leaves the
// fields of the record looked at before it.
Step nextElement(const GraphicsFile& file, const Element& current, const QString& tag, int screen);
Step prevElement(const GraphicsFile& file, const Element& current, const QString& tag, int screen);
// The first element of the type on the screen (choosing a screen).
std::optional<Element> firstElement(const GraphicsFile& file, const QString& tag, int screen);

} // namespace tvx::screens
