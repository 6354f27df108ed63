#pragma once
// A small writer of Microsoft Access (Jet 4) database files: plain tables of
// text and whole-number columns, no indexes, no long values. It writes what
// a Jet 4 reader needs to find the tables and their rows; the seed database
// reader reads its files like any other. The program writes the seed
// database of a new program folder with it; tests write their fixtures.

#include "common/fileerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tvx::jet4 {

enum class Type : std::uint8_t {
    Integer = 0x03, // 16-bit
    Long = 0x04,    // 32-bit
    Text = 0x0A,    // up to 255 characters
    Ole = 0x0B,     // long binary; always written as NULL here
};

struct Column {
    QString name;
    Type type = Type::Text;
};

// One value: a text, the decimal text of a number, or NULL (no value).
using Value = std::optional<QString>;

struct Table {
    QString name;
    QList<Column> columns;
    QList<QList<Value>> rows; // each row holds one value a column
};

// The whole database file; empty when a row does not fit a page or the
// tables need more than one page of usage maps.
QByteArray build(const QList<Table>& tables);

// Writes the database as the file's whole new content (temporary file, then
// rename): a failure leaves the file as it was.
bool writeFile(const QString& path, const QList<Table>& tables, FileError* err = nullptr);

} // namespace tvx::jet4
