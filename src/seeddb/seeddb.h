#pragma once
// The seed database plist.mdb (a Microsoft Access file), read only.
// Tables "System Numbers" and "BoardData"; each row is read as field name ->
// text, a NULL field reading as empty text.

#include "common/fileerror.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tvx {

using SeedRecord = QHash<QString, QString>;

class SeedDatabase {
public:
    virtual ~SeedDatabase() = default;
    // Rows of the table in stored order. False (with a reason) when the
    // database or the table cannot be read.
    virtual bool readTable(const QString& table, QList<SeedRecord>& rows, QString* error) = 0;
};

// Opens the database file; never null (a missing or unreadable file gives a
// reader whose every read fails with the reason).
std::unique_ptr<SeedDatabase> openSeedDatabase(const QString& path);

// Tests may put another reader in place (an empty function restores the
// real one).
void setSeedDatabaseFactory(std::function<std::unique_ptr<SeedDatabase>(const QString&)> factory);

// The seed database of a new program folder holds the tables and fields the
// two programs read: "System Numbers" with one row of empty values (the
// new-job window's defaults; site seeding passes the first row over) and
// "BoardData" with one row holding the connection window's direct port and
// modem set-up string and empty expander defaults.
namespace seeddefaults {
inline constexpr const char* kDirectPort = "1";
inline constexpr const char* kSetupString = "ATX7&H1&R1&K3&B1&A3S7=60S11=60E0V1";
} // namespace seeddefaults

// Writes that database at path when no file is there; an existing file is
// never replaced. The file is written whole or not at all. False (with the
// error) when it had to be written and could not be.
bool createSeedDatabase(const QString& path, FileError* err = nullptr);

} // namespace tvx
