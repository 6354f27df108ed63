/*
 * Reads and writes files of fixed-length records in two layouts: length-prefixed Windows-1252 text
 * records and blank-padded fixed-field records. encodeText and decodeText handle one text record,
 * and the file functions apply them over a whole file through the userfile readers and the
 * filesave writers. putRecord reads the whole file, replaces one record and writes the file back
 * whole.
 */
#include "common/recordfile.h"

#include "common/cp1252.h"
#include "common/userfile.h"

#include <algorithm>

namespace tvx {

namespace {
// Always returns false, so callers can write return fail(err, ...) in one step.
bool fail(FileError* err, FileError e)
{
    if (err)
        *err = std::move(e);
    return false;
}
} // namespace

namespace record {

bool encodeText(QStringView text, int recLen, QByteArray& out, FileError* err)
{
    const QByteArray bytes = toCp1252(text);
    // With recLen 10, maxText is 8: an 8-byte text fits and a 9-byte one is error 59.
    if (bytes.size() > maxText(recLen))
        return fail(err, FileError::make(59));
    // The record is zeroed first, so the bytes after the text are zero fill. The length goes in
    // low byte first.
    out = QByteArray(recLen, '\0');
    out[0] = static_cast<char>(bytes.size() & 0xFF);
    out[1] = static_cast<char>((bytes.size() >> 8) & 0xFF);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 2);
    return true;
}

QString decodeText(QByteArrayView record)
{
    if (record.size() < 2)
        return {};
    const int len = static_cast<unsigned char>(record[0]) | (static_cast<unsigned char>(record[1]) << 8);
    // A stored length larger than the record holds is cut to what follows the two length bytes, so
    // reading never goes past the record.
    const qsizetype avail = std::min<qsizetype>(len, record.size() - 2);
    return fromCp1252(record.data() + 2, avail);
}

namespace {
void decodeTexts(const QByteArray& data, int recLen, int minCount, QStringList& out)
{
    out.clear();
    const qsizetype whole = data.size() / recLen;
    // A trailing partial record counts: 25 bytes with recLen 10 gives 3 records, and a minCount of
    // 5 adds two empty ones.
    const qsizetype count = std::max<qsizetype>(whole + (data.size() % recLen ? 1 : 0), minCount);
    out.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        const qsizetype off = r * recLen;
        if (off >= data.size())
            out.append(QString());
        else
            out.append(decodeText(QByteArrayView(data).sliced(off, std::min<qsizetype>(recLen, data.size() - off))));
    }
}
} // namespace

bool readTextFile(const QString& path, int recLen, int minCount, QStringList& out, FileError* err, qint64 maxBytes)
{
    QByteArray data;
    // For example, recLen 10 and minCount 5 allow 50 bytes.
    if (maxBytes < 0)
        maxBytes = static_cast<qint64>(recLen) * minCount;
    if (!readUserFile(path, maxBytes, data, err))
        return false;
    decodeTexts(data, recLen, minCount, out);
    if (err)
        *err = {};
    return true;
}

bool readTextFileHead(const QString& path, int recLen, int count, QStringList& out, bool* more, FileError* err)
{
    QByteArray data;
    if (!readUserFileHead(path, static_cast<qint64>(recLen) * count, data, more, err))
        return false;
    decodeTexts(data, recLen, count, out);
    return true;
}

bool writeTextFile(const QString& path, int recLen, const QStringList& records, FileError* err, bool keepTail)
{
    QByteArray data;
    data.reserve(records.size() * recLen);
    QByteArray rec;
    for (const QString& t : records) {
        // Every record is encoded before anything is written, so a text that is too long leaves
        // the file untouched.
        if (!encodeText(t, recLen, rec, err))
            return false;
        data += rec;
    }
    return keepTail ? writeFileHead(path, data, err) : writeFileAtomic(path, data, err);
}

QByteArray padField(QStringView text, int width)
{
    // The text is cut to width in bytes after encoding, then blank-padded: "ab" with width 4 gives
    // "ab  ".
    QByteArray b = toCp1252(text).left(width);
    if (b.size() < width)
        b += QByteArray(width - b.size(), ' ');
    return b;
}

QString fieldText(QByteArrayView record, int offset, int width)
{
    // An offset outside the record gives empty text. A field that runs past the end is cut to what
    // the record holds.
    if (offset < 0 || offset >= record.size())
        return {};
    const auto part = record.sliced(offset, std::min<qsizetype>(width, record.size() - offset));
    return fromCp1252(part.data(), part.size());
}

QString fieldTrimmed(QByteArrayView record, int offset, int width)
{
    QString s = fieldText(record, offset, width);
    // NULs go too, so the zero-filled records that putRecord adds read as empty fields.
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == QChar(0)))
        s.chop(1);
    return s;
}

bool readRecords(const QString& path, int recLen, qint64 maxBytes, QList<QByteArray>& out, FileError* err)
{
    QByteArray data;
    if (!readUserFile(path, maxBytes, data, err))
        return false;
    out.clear();
    // With 25 bytes and recLen 10, only two records are returned.
    for (qsizetype off = 0; off + recLen <= data.size(); off += recLen)
        out.append(data.mid(off, recLen));
    if (err)
        *err = {};
    return true;
}

bool putRecord(const QString& path, int recLen, qint64 maxBytes, int recNo, const QByteArray& record,
               FileError* err)
{
    if (recNo < 1)
        return fail(err, FileError::make(63));
    QByteArray data;
    // A missing file starts from empty data. Putting record 3 with recLen 10 then makes a 30-byte
    // file whose records 1 and 2 are all zeros.
    if (namePresent(path) && !readUserFile(path, maxBytes, data, err))
        return false;
    const qsizetype off = static_cast<qsizetype>(recNo - 1) * recLen;
    if (data.size() < off + recLen)
        data.append(QByteArray(off + recLen - data.size(), '\0'));
    // The record is cut or zero-padded to exactly recLen, so replace keeps the neighbouring
    // records where they are.
    QByteArray r = record.left(recLen);
    if (r.size() < recLen)
        r.append(QByteArray(recLen - r.size(), '\0'));
    data.replace(off, recLen, r);
    return writeFileAtomic(path, data, err);
}

} // namespace record
} // namespace tvx
