#pragma once
// The job's graphics file "graphics.txt": 2001 text records of 128 bytes.
//   0-32    caption of selector button (screen) i
//   33-65   background picture of screen i - 33
//   66, 67  X and Y adjustment factors of new element boxes
//   68-99   reserved, kept as read
//   100     next free element record (101 or more once saved)
//   101-2000 one element record each, in order of creation
// The whole file is held in memory; a save writes it whole (temporary file,
// then rename) after checking every record fits. Bytes past the 2001 records
// are never read and stay as they are; a file that could not be read is
// never written over.
//
// An element record is 12 comma-separated fields: screen, type tag, name,
// board address, point, left, top, width, height, its own record number,
// schedule type, number format.

#include "common/fileerror.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tvx::screens {

constexpr int kGraphicsRecordLength = 128;
constexpr int kGraphicsFileRecords = 2001; // indices 0..2000
constexpr int kGraphicsMemoryRecords = 2501;
constexpr int kFirstElementRecord = 101;
constexpr int kLastElementRecord = 2000;
constexpr int kScreens = 33;
constexpr int kPictureRecord = 33;   // + screen
constexpr int kXAdjustRecord = 66;
constexpr int kYAdjustRecord = 67;
constexpr int kRecordNumRecord = 100;

// The 12 fields of an element record; field k at index k (index 0 unused).
struct Element {
    std::array<QString, 13> f;
    const QString& operator[](int k) const { return f[static_cast<std::size_t>(k)]; }
    QString& operator[](int k) { return f[static_cast<std::size_t>(k)]; }
    int screen() const;     // numeric value of field 1, -1 when not a whole number in 0..32
    int address() const;    // field 4 as a board address, -1 outside 0..255
    double point() const;   // numeric value of field 5
    int record() const;     // field 10, -1 outside 101..2000
    const QString& tag() const { return f[2]; }
    const QString& format() const { return f[12]; }
};

// Splits an element record; fields past the end are empty, text after a
// twelfth comma is dropped.
Element splitElement(const QString& text);
QString joinElement(const Element& e);
// The record of a deleted element: screen, "Deleted", "*" for name to
// height, its own record number, schedule type and number format.
QString deletedRecord(const Element& e);

// What the element editor hands to a save.
struct ElementEdit {
    int editscreen = 0;
    QString typedata;           // type tag
    std::array<QString, 10> bdat; // 0 name, 3 address, 4 point, 5-8 left/top/width/height, 9 schedule type
    QString digit;              // number format
    bool increcord = false;     // "Add New": append as a new record
    bool elementType = false;   // the type list shows an element type (not "Choose One"/"Setup Buttons")
    int loadedRecord = 0;       // the record the edited element was loaded from (kept apart from any walk)
    QString xadj, yadj;
};

class GraphicsFile {
public:
    GraphicsFile();

    // "<job path>/graphics.txt".
    static QString pathFor(const QString& jobpath);

    // Opens and reads the file; a missing file is created empty. On failure
    // every record stays empty and recordnum 0, and saves are refused.
    bool open(const QString& path, FileError* err);
    const QString& path() const { return path_; }

    // Record i (0..2500); empty outside.
    QString record(int i) const;
    // Sets record i (0..2500); false outside.
    bool setRecord(int i, const QString& text);

    int recordnum = 0;
    double xadjust = 0;
    double yadjust = 0;

    // The element records walked by every pass: 101 .. recordnum - 1, never
    // past 2000. Empty records are skipped.
    template <class F> void forEachElement(F&& f) const {
        const int end = std::min(recordnum, kLastElementRecord + 1);
        for (int i = kFirstElementRecord; i < end; ++i) {
            const QString& t = records_[static_cast<std::size_t>(i)];
            if (!t.isEmpty())
                f(i, splitElement(t));
        }
    }

    // Stores the edited element and writes the file. The edited element goes
    // back to its own record; a new one takes record recordnum (refused when
    // that is past 2000). Nothing changes in memory or on disk when the save
    // fails. Returns the record stored (0: none) or nothing with the error
    // text in *message.
    std::optional<int> save(const ElementEdit& edit, QString* message);
    // Marks element record r deleted and writes the file.
    bool deleteElement(int r, QString* message);
    // Writes the records 0..2000 as they are in memory.
    bool write(QString* message);

    static QString fullText(); // the refusal when no record is free

private:
    bool writeRecords(const std::array<QString, kGraphicsMemoryRecords>& recs, QString* message);
    std::array<QString, kGraphicsMemoryRecords> records_;
    QString path_;
};

} // namespace tvx::screens
