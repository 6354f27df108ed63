/*
 * Keeps a job's graphics file in memory as 2501 text records, of which only the first 2001 are
 * read and written. Converts element records to and from their twelve comma-separated fields. open
 * resets the state, reads the file and derives recordnum and the two adjustment factors. save and
 * deleteElement change a copy of the records, write that copy, and take it into memory only after
 * the write succeeds.
 */
#include "screens/graphics/graphicsfile.h"

#include "common/numtext.h"
#include "common/recordfile.h"
#include "common/userfile.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace tvx::screens {

namespace {

int wholeIn(const QString& text, int lo, int hi)
{
    const double v = numval(text);
    // A fraction or an out-of-range value gives -1: "12.5", or "300" as an address, both yield -1.
    if (v != std::floor(v) || v < lo || v > hi)
        return -1;
    return static_cast<int>(v);
}

QString fileErrorText(const FileError& e)
{
    return QStringLiteral("File Error  ") + QString::number(e.number) + QStringLiteral("  ") + e.description;
}

} // namespace

int Element::screen() const { return wholeIn(f[1], 0, kScreens - 1); }
int Element::address() const { return wholeIn(f[4], 0, 255); }
double Element::point() const { return numval(f[5]); }
int Element::record() const { return wholeIn(f[10], kFirstElementRecord, kLastElementRecord); }

Element splitElement(const QString& text)
{
    Element e;
    qsizetype pos = 0;
    // Stops once past the end, so "5,AIDATA" fills fields 1 and 2 and leaves the rest empty.
    for (int k = 1; k <= 12 && pos <= text.size(); ++k) {
        qsizetype comma = text.indexOf(QLatin1Char(','), pos);
        if (comma < 0)
            comma = text.size();
        e[k] = text.mid(pos, comma - pos);
        pos = comma + 1;
    }
    return e;
}

QString joinElement(const Element& e)
{
    QStringList parts;
    // Always 12 fields joined by 11 commas, empty ones included. A field holding a comma would
    // shift the fields after it, which is why save refuses commas.
    for (int k = 1; k <= 12; ++k)
        parts << e[k];
    return parts.join(QLatin1Char(','));
}

QString deletedRecord(const Element& e)
{
    Element d;
    d[1] = e[1];
    // The "Deleted" tag gives BoxKind::None and poll bit 0, so the slot stays taken but shows no
    // box.
    d[2] = QStringLiteral("Deleted");
    for (int k = 3; k <= 9; ++k)
        d[k] = QStringLiteral("*");
    d[10] = e[10];
    d[11] = e[11];
    d[12] = e[12];
    return joinElement(d);
}

GraphicsFile::GraphicsFile() = default;

QString GraphicsFile::pathFor(const QString& jobpath)
{
    return QDir(jobpath).filePath(QStringLiteral("graphics.txt"));
}

QString GraphicsFile::fullText()
{
    return QStringLiteral("The Graphics File Is Full: No More Than 2000 Records Can Be Saved");
}

bool GraphicsFile::open(const QString& path, FileError* err)
{
    path_ = path;
    // Cleared first, so that each failure return below leaves empty records, recordnum 0 and zero
    // adjustments.
    records_.fill(QString());
    recordnum = 0;
    xadjust = yadjust = 0;
    // A link that leads nowhere is there: it is not made anew.
    if (!namePresent(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            if (err)
                *err = FileError::fromDevice(f, errno);
            return false;
        }
        f.close();
    }
    // Records past the 2001 are not read; saves keep them as they are. A
    // file that could not be read is never written over (userfile.h).
    QStringList recs;
    // Records 2001 to 2500 are never filled from the file and stay empty.
    if (!record::readTextFileHead(path, kGraphicsRecordLength, kGraphicsFileRecords, recs, nullptr, err))
        return false;
    for (int i = 0; i < kGraphicsFileRecords; ++i)
        records_[static_cast<std::size_t>(i)] = recs.value(i);
    const double n = roundEven(numval(records_[kRecordNumRecord]));
    // Record 100 is rounded by roundEven and clamped to 0..2501, so a negative value gives 0. The
    // element walks cap it at 2000 in any case.
    recordnum = n < 0 ? 0 : static_cast<int>(std::min(n, double(kGraphicsMemoryRecords)));
    xadjust = numval(records_[kXAdjustRecord]);
    yadjust = numval(records_[kYAdjustRecord]);
    if (err)
        *err = {};
    return true;
}

QString GraphicsFile::record(int i) const
{
    if (i < 0 || i >= kGraphicsMemoryRecords)
        return {};
    return records_[static_cast<std::size_t>(i)];
}

bool GraphicsFile::setRecord(int i, const QString& text)
{
    if (i < 0 || i >= kGraphicsMemoryRecords)
        return false;
    records_[static_cast<std::size_t>(i)] = text;
    return true;
}

bool GraphicsFile::writeRecords(const std::array<QString, kGraphicsMemoryRecords>& recs, QString* message)
{
    QStringList out;
    out.reserve(kGraphicsFileRecords);
    // Only records 0..2000 are written; the slots from 2001 on never are.
    for (int i = 0; i < kGraphicsFileRecords; ++i)
        out << recs[static_cast<std::size_t>(i)];
    FileError e;
    if (!record::writeTextFile(path_, kGraphicsRecordLength, out, &e, true)) {
        if (message)
            *message = fileErrorText(e);
        return false;
    }
    return true;
}

bool GraphicsFile::write(QString* message)
{
    return writeRecords(records_, message);
}

std::optional<int> GraphicsFile::save(const ElementEdit& edit, QString* message)
{
    auto recs = records_;
    // A file with no saved elements starts its element records at 101.
    int num = recordnum <= 100 ? 101 : recordnum;

    Element e;
    e[1] = QString::number(edit.editscreen);
    e[2] = edit.typedata;
    e[3] = edit.bdat[0];
    for (int k = 4; k <= 9; ++k)
        e[k] = edit.bdat[static_cast<std::size_t>(k - 1)];
    e[11] = edit.bdat[9];
    e[12] = edit.digit;

    int stored = 0;
    if (edit.increcord) {
        if (num > kLastElementRecord) {
            if (message)
                *message = fullText();
            return std::nullopt;
        }
        stored = num;
        // The next free record advances only for an element type. With recordnum 150, a new
        // element takes record 150 and record 100 becomes 151.
        if (edit.elementType)
            ++num;
    } else if (edit.elementType) {
        if (edit.loadedRecord < kFirstElementRecord || edit.loadedRecord > kLastElementRecord) {
            if (message)
                *message = QStringLiteral("File Error  9  Subscript out of range");
            return std::nullopt;
        }
        stored = edit.loadedRecord;
    }
    // When stored is 0 (no element type and no "Add New"), only the record count and the
    // adjustment factors are written.
    if (stored) {
        e[10] = QString::number(stored);
        // Checked after field 10 is set and before anything is written, because a comma would add
        // a field when the record is split again.
        for (int k = 1; k <= 12; ++k)
            if (e[k].contains(QLatin1Char(','))) {
                if (message)
                    *message = QStringLiteral("Invalid Input: No Commas Allowed");
                return std::nullopt;
            }
        recs[static_cast<std::size_t>(stored)] = joinElement(e);
    }
    recs[kRecordNumRecord] = QString::number(num);
    recs[kXAdjustRecord] = numstr(numval(edit.xadj));
    recs[kYAdjustRecord] = numstr(numval(edit.yadj));
    if (!writeRecords(recs, message))
        return std::nullopt;
    records_ = recs;
    recordnum = num;
    return stored;
}

bool GraphicsFile::deleteElement(int r, QString* message)
{
    // Out-of-range or empty records return false and leave *message untouched.
    if (r < kFirstElementRecord || r > kLastElementRecord || records_[static_cast<std::size_t>(r)].isEmpty())
        return false;
    auto recs = records_;
    Element e = splitElement(records_[static_cast<std::size_t>(r)]);
    // Field 10 is set to r, so the deleted record carries its own number whatever that field held.
    // recordnum does not change.
    e[10] = QString::number(r);
    recs[static_cast<std::size_t>(r)] = deletedRecord(e);
    if (!writeRecords(recs, message))
        return false;
    records_ = recs;
    return true;
}

} // namespace tvx::screens
