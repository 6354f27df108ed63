#pragma once
// Zone-box firmware images.
//
// A firmware file is Intel HEX text; its data records fill a 64001-byte
// image (indices 0-64000) that starts as all 255 (erased flash). The data
// are packed in file order from image byte 0: the records' addresses are not
// used, so a gap between two records closes up, and every byte beyond the
// file's data stays 255. The image is sent in blocks of 64 bytes: block b is
// image bytes 64 b to 64 b + 63, sent as 32 pairs of two bytes.
//
// Every record must be well formed (hexadecimal digits, a length that
// agrees with its byte count) and carry a right checksum, its type must be
// data or end of file, the file must end with an end-of-file record and its
// data must fit the image. A file that fails any of these is refused before
// a frame is sent.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tvx::zones {

constexpr int kImageSize = 64001;
constexpr int kBlockBytes = 64;
constexpr int kPairsPerBlock = 32;
constexpr int kBlocks = 256;

using FlashImage = std::vector<std::uint8_t>;

// An image of 64001 bytes of 255.
FlashImage blankImage();

enum class HexFault {
    None,
    NoRecordMark,   // a line that does not start with ':'
    ExtendedFormat, // an extended linear address record (type 04)
    UnknownFormat,  // any record type but data (00) and end of file (01)
    BadRecord,      // not hexadecimal, or its length disagrees with its byte count
    BadChecksum,    // the record's checksum byte does not make its sum 0
    TooLong,        // data beyond the last image byte
    NoEndRecord,    // the file ends without an end-of-file record
};

struct HexResult {
    HexFault fault = HexFault::None;
    int line = 0;  // the line of the fault (1-based)
    int bytes = 0; // data bytes stored in the image

    bool ok() const { return fault == HexFault::None; }
    // The update's file-format code: 1, 2 or 3 for the faults that have
    // one, else 0.
    int formatCode() const;
};

// Reads the whole HEX text into the image (which keeps its other bytes).
// Reading stops at the first fault or at the end-of-file record; lines
// after that record are never looked at.
HexResult readHex(const QByteArray& text, FlashImage& image);

// What is wrong with the file, for the log and the message box: the file
// name, the fault and its line ("Firmware file 2106.hex refused: record
// checksum wrong in line 12").
QString refusalText(const QString& fileName, const HexResult& r);

} // namespace tvx::zones
