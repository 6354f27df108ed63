#pragma once
// The shared frame header: what every caller fills before an exchange (start
// byte, the board's address, command, data count and the expected reply
// length). The link reads it for the running exchange; the clock window shows
// the same variables under its own name.

#include "link/frame.h"

#include <QString>
#include <cstdint>

namespace tvx {

struct FrameHeader {
    std::uint8_t stx = 0;      // 5 before every exchange
    QString adrs;              // the current board's address as decimal text
    std::uint8_t address = 0;  // the current board's address
    std::uint8_t cmd = 0;      // command byte
    std::uint8_t cnt = 0;      // number of data bytes
    std::int16_t reccount = 0; // expected reply length
    // The open board file's name when that name carries no board address
    // (address is then 0): no frame goes to "the current board" until a
    // file with an address is open. Empty otherwise.
    QString unaddressedFile;
    // Why nothing goes to a board from the open board file when its name
    // gives an address but it is not that board's file (another file of the
    // job is, or which one is has not been chosen). Empty otherwise.
    QString noBoardWhy;

    // Sets the header for one exchange (start byte 5, the current board)
    // and copies it into elements 1-4 of the request.
    void header(TransferArray& txd, int cmd, int cnt, int reccount);
};

// The one frame header of the program.
FrameHeader& frameHeader();

// Why nothing goes to a board while the board file named fileName is open,
// with what a board file's name must be and how to get there.
QString unaddressedText(const QString& fileName);
// What a refusal says while the open board file talks to no board:
// noBoardWhy where it is set, else the text above for unaddressedFile.
QString noBoardText(const FrameHeader& h);

} // namespace tvx
