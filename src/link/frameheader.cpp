/*
 * Holds the one program-wide frame header, which header fills for each exchange and copies into
 * the request, and builds the refusal text shown when the open board file addresses no board.
 */
#include "link/frameheader.h"

namespace tvx {

void FrameHeader::header(TransferArray& txd, int command, int count, int replyLength)
{
    reccount = static_cast<std::int16_t>(replyLength);
    stx = kStx;
    cmd = static_cast<std::uint8_t>(command);
    cnt = static_cast<std::uint8_t>(count);
    txd[1] = stx;
    txd[2] = address;
    txd[3] = cmd;
    txd[4] = cnt;
}

QString unaddressedText(const QString& fileName)
{
    return QStringLiteral("No Board Address In File Name ") + fileName +
           QStringLiteral(": A Board File Talks To Board N When It Is Named boardN.KVL (Letter Case Counts: "
                          "board3.KVL Is Board 3) Or Carries The Address In The Three Characters After An "
                          "Underscore (plant_012.KVL Is Board 12). Rename It So In Edit Job To Use It With A Board.");
}

QString noBoardText(const FrameHeader& h)
{
    // An empty noBoardWhy means the file name carried no address, so the renaming advice is given.
    return h.noBoardWhy.isEmpty() ? unaddressedText(h.unaddressedFile) : h.noBoardWhy;
}

FrameHeader& frameHeader()
{
    static FrameHeader h;
    return h;
}

} // namespace tvx
