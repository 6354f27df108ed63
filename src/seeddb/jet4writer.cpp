#include "seeddb/jet4writer.h"

// What is written:
//   page 0   database header: "Standard Jet DB", version 1 (Jet 4), and the
//            128 bytes at 0x18 RC4-encrypted with the fixed key C7 DA 39 6B
//            (code page 1252 at 0x3C, database key 0 at 0x3E so that no
//            other page is encrypted, sort order 0x409 at 0x6E)
//   page 1   a data page owned by no table holding the page usage maps of
//            every table (two rows a table: pages owned, pages with room)
//   page 2   table definition of the catalog MSysObjects
//   page 3.. the catalog's data pages, then each user table's definition
//            page followed by its data pages
//
// Every page is 4096 bytes, little endian. A data page is
// [01 01][free space][owning definition page][0][row count][row offsets]
// with the rows packed down from the end of the page. A Jet 4 row is
// [column count][fixed values][variable values][end offset]
// [variable offsets, last first][variable count][null bitmap], offsets
// counted from the row start. Text is stored as uncompressed UCS-2LE.

#include "common/recordfile.h"

#include <QtEndian>

#include <array>
#include <utility>

namespace tvx::jet4 {

namespace {

constexpr int kPage = 4096;
constexpr int kDataHeader = 14; // row offsets start here
constexpr int kMapPage = 1;
constexpr int kCatalogDefPage = 2;
constexpr int kColumnEntry = 25;

void put16(QByteArray& b, int off, std::uint16_t v)
{
    qToLittleEndian<std::uint16_t>(v, b.data() + off);
}
void put32(QByteArray& b, int off, std::uint32_t v)
{
    qToLittleEndian<std::uint32_t>(v, b.data() + off);
}
void append16(QByteArray& b, std::uint16_t v)
{
    const int at = int(b.size());
    b.append(2, '\0');
    put16(b, at, v);
}

bool isFixed(Type t)
{
    return t == Type::Integer || t == Type::Long;
}
int fixedSize(Type t)
{
    return t == Type::Integer ? 2 : t == Type::Long ? 4 : 0;
}

QByteArray ucs2(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// RC4 as used on the database header.
void rc4(const std::uint8_t* key, int keyLen, char* data, int len)
{
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = std::uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLen]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] = char(std::uint8_t(data[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

QByteArray headerPage()
{
    QByteArray p(kPage, '\0');
    p[1] = 0x01;
    const QByteArray magic("Standard Jet DB");
    p.replace(4, magic.size(), magic);
    put32(p, 0x14, 1); // Jet 4
    put16(p, 0x3C, 1252);
    put32(p, 0x3E, 0); // database key: pages are not encrypted
    put32(p, 0x6E, 0x409);
    static const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(key, 4, p.data() + 0x18, 128);
    return p;
}

// Fixed columns sit at running offsets after the column count; variable
// columns are numbered in their own order.
struct Layout {
    QList<int> fixedOffset; // per column, -1 for variable ones
    QList<int> varIndex;    // per column, -1 for fixed ones
    int fixedBytes = 0;
    int varCount = 0;
};

Layout layoutOf(const QList<Column>& cols)
{
    Layout l;
    for (const Column& c : cols) {
        if (isFixed(c.type)) {
            l.fixedOffset.append(l.fixedBytes);
            l.varIndex.append(-1);
            l.fixedBytes += fixedSize(c.type);
        } else {
            l.fixedOffset.append(-1);
            l.varIndex.append(l.varCount++);
        }
    }
    return l;
}

QByteArray encodeRow(const QList<Column>& cols, const QList<Value>& values)
{
    const Layout l = layoutOf(cols);
    const int n = int(cols.size());
    QByteArray row;
    append16(row, std::uint16_t(n));
    QByteArray fixed(l.fixedBytes, '\0');
    QByteArray nulls((n + 7) / 8, '\0');
    QList<int> varOffsets(l.varCount, 0);
    QByteArray var;
    for (int i = 0; i < n; ++i) {
        const Value v = i < values.size() ? values[i] : Value{};
        const bool present = v.has_value() && cols[i].type != Type::Ole;
        if (present)
            nulls[i / 8] = char(std::uint8_t(nulls[i / 8]) | (1 << (i % 8)));
        if (isFixed(cols[i].type)) {
            if (present) {
                const qint64 num = v->trimmed().toLongLong();
                if (cols[i].type == Type::Integer)
                    put16(fixed, l.fixedOffset[i], std::uint16_t(num));
                else
                    put32(fixed, l.fixedOffset[i], std::uint32_t(num));
            }
        }
    }
    row += fixed;
    // Variable values in column order, each offset counted from the row start.
    for (int i = 0; i < n; ++i) {
        if (l.varIndex[i] < 0)
            continue;
        varOffsets[l.varIndex[i]] = int(row.size() + var.size());
        const Value v = i < values.size() ? values[i] : Value{};
        if (v.has_value() && cols[i].type == Type::Text)
            var += ucs2(*v);
    }
    row += var;
    if (l.varCount > 0) {
        append16(row, std::uint16_t(row.size())); // end of the variable values
        for (int k = l.varCount - 1; k >= 0; --k)
            append16(row, std::uint16_t(varOffsets[k]));
        append16(row, std::uint16_t(l.varCount));
    }
    row += nulls;
    return row;
}

// Packs rows into data pages owned by the definition page `owner`.
QList<QByteArray> dataPages(const QList<QByteArray>& rows, int owner)
{
    QList<QByteArray> pages;
    int i = 0;
    do {
        QByteArray p(kPage, '\0');
        p[0] = 0x01;
        p[1] = 0x01;
        put32(p, 4, std::uint32_t(owner));
        int end = kPage;
        int count = 0;
        while (i < rows.size()) {
            const int len = int(rows[i].size());
            if (end - len < kDataHeader + 2 * (count + 1))
                break;
            end -= len;
            p.replace(end, len, rows[i]);
            put16(p, kDataHeader + 2 * count, std::uint16_t(end));
            ++count;
            ++i;
        }
        if (count == 0 && i < rows.size())
            return {}; // a row larger than a page: not supported
        put16(p, 12, std::uint16_t(count));
        put16(p, 2, std::uint16_t(end - (kDataHeader + 2 * count)));
        pages.append(p);
    } while (i < rows.size());
    return pages;
}

QByteArray definitionPage(const QList<Column>& cols, int rowCount, bool system, int usedMapRow,
                          int freeMapRow)
{
    const Layout l = layoutOf(cols);
    QByteArray p(kPage, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    p[2] = 'V';
    p[3] = 'C';
    put32(p, 16, std::uint32_t(rowCount));
    p[24] = 0x01;
    p[40] = char(system ? 0x53 : 0x4E);
    put16(p, 41, std::uint16_t(cols.size())); // columns a row can have
    put16(p, 43, std::uint16_t(l.varCount));
    put16(p, 45, std::uint16_t(cols.size()));
    put32(p, 47, 0); // no indexes
    put32(p, 51, 0);
    put32(p, 55, std::uint32_t((kMapPage << 8) | usedMapRow));
    put32(p, 59, std::uint32_t((kMapPage << 8) | freeMapRow));
    int at = 63;
    for (int i = 0; i < cols.size(); ++i) {
        const Type t = cols[i].type;
        p[at] = char(t);
        put16(p, at + 5, std::uint16_t(i));
        put16(p, at + 7, std::uint16_t(l.varIndex[i] < 0 ? 0 : l.varIndex[i]));
        put16(p, at + 9, std::uint16_t(i));
        if (t == Type::Text)
            put16(p, at + 11, 0x409);                         // general sort order
        p[at + 15] = char((isFixed(t) ? 0x01 : 0x00) | 0x02); // fixed, may be null
        put16(p, at + 21, std::uint16_t(l.fixedOffset[i] < 0 ? 0 : l.fixedOffset[i]));
        put16(p, at + 23, std::uint16_t(isFixed(t) ? fixedSize(t) : t == Type::Text ? 510 : 0));
        at += kColumnEntry;
    }
    for (const Column& c : cols) {
        const QByteArray name = ucs2(c.name);
        put16(p, at, std::uint16_t(name.size()));
        p.replace(at + 2, name.size(), name);
        at += 2 + int(name.size());
    }
    put16(p, at, 0xFFFF); // no per-column usage maps
    at += 2;
    put32(p, 8, std::uint32_t(at - 8));
    return p;
}

// A type-0 usage map: [0][first page][one bit a page].
QByteArray usageMap(const QList<int>& pages, int totalPages)
{
    QByteArray m(5 + (totalPages + 7) / 8, '\0');
    for (int pg : pages)
        m[5 + pg / 8] = char(std::uint8_t(m[5 + pg / 8]) | (1 << (pg % 8)));
    return m;
}

} // namespace

QByteArray build(const QList<Table>& tables)
{
    const QList<Column> catalogCols = {{"Id", Type::Long},    {"ParentId", Type::Long},
                                       {"Name", Type::Text},  {"Type", Type::Integer},
                                       {"Flags", Type::Long}, {"LvProp", Type::Ole}};
    constexpr qint64 kTablesId = 0x0F000001;
    constexpr qint64 kDatabasesId = 0x0F000002;
    constexpr qint64 kContainerParent = 0x0F000000;
    const QString systemFlags = QString::number(qint32(0x80000002u));
    const QString containerFlags = QString::number(qint32(0x80000000u));

    // Catalog rows do not change size with the page numbers they carry, so
    // pack them once to learn how many pages they take.
    auto catalogRows = [&](const QList<int>& defPages) {
        QList<QByteArray> rows;
        rows.append(encodeRow(catalogCols, {QString::number(kTablesId),
                                            QString::number(kContainerParent),
                                            QStringLiteral("Tables"),
                                            QStringLiteral("3"),
                                            containerFlags,
                                            {}}));
        rows.append(encodeRow(catalogCols, {QString::number(kDatabasesId),
                                            QString::number(kContainerParent),
                                            QStringLiteral("Databases"),
                                            QStringLiteral("3"),
                                            containerFlags,
                                            {}}));
        rows.append(encodeRow(catalogCols, {QString::number(kCatalogDefPage),
                                            QString::number(kTablesId),
                                            QStringLiteral("MSysObjects"),
                                            QStringLiteral("1"),
                                            systemFlags,
                                            {}}));
        for (int t = 0; t < tables.size(); ++t)
            rows.append(encodeRow(catalogCols, {QString::number(defPages.value(t)),
                                                QString::number(kTablesId),
                                                tables[t].name,
                                                QStringLiteral("1"),
                                                QStringLiteral("0"),
                                                {}}));
        return rows;
    };
    const int catalogPageCount = int(dataPages(catalogRows(QList<int>(tables.size(), 0)), 0).size());
    if (catalogPageCount == 0)
        return {};

    // Page numbers of every table.
    QList<int> defPage;
    QList<QList<QByteArray>> tablePages;
    int next = kCatalogDefPage + 1 + catalogPageCount;
    for (const Table& t : tables) {
        QList<QByteArray> rows;
        for (const auto& r : t.rows)
            rows.append(encodeRow(t.columns, r));
        defPage.append(next);
        QList<QByteArray> pages = dataPages(rows, next);
        if (pages.isEmpty())
            return {};
        next += 1 + int(pages.size());
        tablePages.append(pages);
    }
    const int totalPages = next;

    QList<QByteArray> file(totalPages);
    file[0] = headerPage();

    // Usage maps: rows 2k and 2k+1 of the map page belong to table k, the
    // catalog being table 0.
    QList<QByteArray> mapRows;
    auto addMaps = [&](int def, int count) {
        QList<int> owned;
        for (int i = 1; i <= count; ++i)
            owned.append(def + i);
        mapRows.append(usageMap(owned, totalPages));
        mapRows.append(usageMap({}, totalPages));
    };
    addMaps(kCatalogDefPage, catalogPageCount);
    for (int t = 0; t < tables.size(); ++t)
        addMaps(defPage[t], int(tablePages[t].size()));
    const QList<QByteArray> mapPages = dataPages(mapRows, 0);
    if (mapPages.size() != 1)
        return {};
    file[kMapPage] = mapPages.first();

    file[kCatalogDefPage] = definitionPage(catalogCols, 3 + int(tables.size()), true, 0, 1);
    const QList<QByteArray> catPages = dataPages(catalogRows(defPage), kCatalogDefPage);
    for (int i = 0; i < catPages.size(); ++i)
        file[kCatalogDefPage + 1 + i] = catPages[i];
    for (int t = 0; t < tables.size(); ++t) {
        file[defPage[t]] = definitionPage(tables[t].columns, int(tables[t].rows.size()), false, 2 * (t + 1),
                                          2 * (t + 1) + 1);
        for (int i = 0; i < tablePages[t].size(); ++i)
            file[defPage[t] + 1 + i] = tablePages[t][i];
    }

    QByteArray out;
    out.reserve(totalPages * kPage);
    for (const QByteArray& p : file)
        out += p;
    return out;
}

bool writeFile(const QString& path, const QList<Table>& tables, FileError* err)
{
    const QByteArray data = build(tables);
    if (data.isEmpty()) {
        if (err)
            *err = FileError::make(59); // a row or a usage map does not fit its page
        return false;
    }
    return writeFileAtomic(path, data, err);
}

} // namespace tvx::jet4
