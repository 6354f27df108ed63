#pragma once
// The seed database plist.mdb (a Microsoft Access file), read only.
// Tables "System Numbers" and "BoardData"; each row is read as field name ->
// text, a NULL field reading as empty text.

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

} // namespace tvx
