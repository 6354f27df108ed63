/*
 * Turns Intel HEX text into a flash image and explains a refused file. readHex checks each line in
 * turn for record mark, hexadecimal pairs, length, checksum and type. It stops at the first fault
 * or at the end-of-file record, packing data records one after another from byte 0. The HexResult
 * it returns carries the fault, its line and the bytes stored. formatCode and refusalText turn
 * that result into an update error code or a message.
 */
#include "status/zones/flashimage.h"

#include <QFileInfo>
#include <cctype>

namespace tvx::zones {

FlashImage blankImage()
{
    // 255 is the erased value of flash, so bytes that no record fills read as erased.
    return FlashImage(kImageSize, 0xFF);
}

int HexResult::formatCode() const
{
    // Codes 1-3 are the three faults the flash update reports by its own error code; every other
    // fault gives 0.
    switch (fault) {
    case HexFault::NoRecordMark:
        return 1;
    case HexFault::ExtendedFormat:
        return 2;
    case HexFault::UnknownFormat:
        return 3;
    default:
        return 0;
    }
}

namespace {

// The record's bytes after the ':' (count, address, type, data, checksum),
// or nothing when they are not pairs of hexadecimal digits.
bool recordBytes(const QByteArray& line, std::vector<std::uint8_t>& out)
{
    const QByteArray digits = line.mid(1);
    // An odd number of digits cannot make whole bytes.
    if (digits.size() % 2 != 0)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray bytes = QByteArray::fromHex(digits);
    out.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

HexResult readHex(const QByteArray& text, FlashImage& image)
{
    // A short image grows with 255s. A longer image keeps its size, and its bytes beyond the data
    // are left as they are.
    if (static_cast<int>(image.size()) < kImageSize)
        image.resize(kImageSize, 0xFF);
    HexResult r;
    std::vector<std::uint8_t> rec;
    qsizetype pos = 0;
    int index = 0;
    // Lines are split on '\n'. A final line without one is still read, and a trailing newline ends
    // the loop without an empty extra line.
    for (int lineNo = 1; pos < text.size(); ++lineNo) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(pos, end - pos);
        pos = end + 1;
        // Trailing carriage returns, spaces and tabs are removed, so CRLF files read the same as
        // LF files.
        while (!line.isEmpty() && (line.endsWith('\r') || line.endsWith(' ') || line.endsWith('\t')))
            line.chop(1);
        r.line = lineNo;
        // A blank line counts as a missing record mark.
        if (line.isEmpty() || line[0] != ':') {
            r.fault = HexFault::NoRecordMark;
            return r;
        }
        // Count, two address bytes, type and checksum at the least.
        if (!recordBytes(line, rec) || rec.size() < 5 || rec.size() != rec[0] + 5u) {
            r.fault = HexFault::BadRecord;
            return r;
        }
        // Every byte, checksum included, must sum to 0 mod 256. A record whose other bytes sum to
        // 0x2F needs checksum 0xD1.
        unsigned sum = 0;
        for (std::uint8_t b : rec)
            sum += b;
        if (sum % 256 != 0) {
            r.fault = HexFault::BadChecksum;
            return r;
        }
        const int count = rec[0];
        const int type = rec[3];
        // The end-of-file record returns at once with the bytes stored so far.
        if (type == 1)
            return {HexFault::None, lineNo, r.bytes};
        if (type == 4) {
            r.fault = HexFault::ExtendedFormat;
            return r;
        }
        if (type != 0) {
            r.fault = HexFault::UnknownFormat;
            return r;
        }
        // The record's address is not used: the data follow on from the
        // record before, in file order.
        if (index + count > kImageSize) {
            r.fault = HexFault::TooLong;
            return r;
        }
        // index carries on from the previous record, so three 16-byte records fill bytes 0-15,
        // 16-31 and 32-47 whatever their addresses.
        for (int i = 0; i < count; ++i)
            image[static_cast<std::size_t>(index++)] = rec[static_cast<std::size_t>(4 + i)];
        r.bytes = index;
    }
    r.fault = HexFault::NoEndRecord;
    r.line = 0;
    return r;
}

QString refusalText(const QString& fileName, const HexResult& r)
{
    QString what;
    switch (r.fault) {
    case HexFault::None:
        return {};
    case HexFault::NoRecordMark:
        what = QStringLiteral("no record mark");
        break;
    case HexFault::ExtendedFormat:
        what = QStringLiteral("extended address record");
        break;
    case HexFault::UnknownFormat:
        what = QStringLiteral("unknown record type");
        break;
    case HexFault::BadRecord:
        what = QStringLiteral("malformed record");
        break;
    case HexFault::BadChecksum:
        what = QStringLiteral("record checksum wrong");
        break;
    case HexFault::TooLong:
        what = QStringLiteral("data beyond the end of the flash image");
        break;
    case HexFault::NoEndRecord:
        what = QStringLiteral("no end-of-file record");
        break;
    }
    QString text = QStringLiteral("Firmware file ") + QFileInfo(fileName).fileName() +
                   QStringLiteral(" refused: ") + what;
    if (r.line > 0)
        text += QStringLiteral(" in line ") + QString::number(r.line);
    return text;
}

} // namespace tvx::zones
