#include "seeddb/jet4writer.h"
#include "seeddb/seeddb.h"

#include <QFileInfo>

namespace tvx {

namespace {

using jet4::Column;
using jet4::Table;
using jet4::Type;
using jet4::Value;

// One row whose values are all empty texts but those given.
QList<Value> rowOf(const QList<Column>& columns, const QHash<QString, QString>& given)
{
    QList<Value> row;
    for (const Column& c : columns)
        row.append(given.value(c.name));
    return row;
}

QList<Table> defaultTables()
{
    // The site seeding takes the address fields only from a table of seven
    // fields or more: "ID" and "Notes" make up the seven.
    Table numbers{QStringLiteral("System Numbers"),
                  {{QStringLiteral("ID"), Type::Long},
                   {QStringLiteral("System Name")},
                   {QStringLiteral("Phone#")},
                   {QStringLiteral("pollfilename")},
                   {QStringLiteral("ipaddress")},
                   {QStringLiteral("port")},
                   {QStringLiteral("Notes")}},
                  {}};
    numbers.rows.append(rowOf(numbers.columns, {{QStringLiteral("ID"), QStringLiteral("1")}}));

    // The connection window reads the board address and name (direct port
    // and set-up string); the expander program reads the board address and
    // its six network defaults.
    Table boards{QStringLiteral("BoardData"),
                 {{QStringLiteral("boardaddress"), Type::Integer},
                  {QStringLiteral("boardname")},
                  {QStringLiteral("pointassigndo1")},
                  {QStringLiteral("pointassigndo2")},
                  {QStringLiteral("pointassigndo3")},
                  {QStringLiteral("pointassigndo5")},
                  {QStringLiteral("pointassigndo6")},
                  {QStringLiteral("pointassigndo7")}},
                 {}};
    boards.rows.append(rowOf(
        boards.columns, {{QStringLiteral("boardaddress"), QString::fromLatin1(seeddefaults::kDirectPort)},
                         {QStringLiteral("boardname"), QString::fromLatin1(seeddefaults::kSetupString)}}));
    return {numbers, boards};
}

} // namespace

bool createSeedDatabase(const QString& path, FileError* err)
{
    if (err)
        *err = {};
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true;
    return jet4::writeFile(path, defaultTables(), err);
}

} // namespace tvx
