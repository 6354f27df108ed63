// Board-memory services of the main window: reading an alarm entry, clearing
// it, and raising the global flag of board 1.

#include "app/form1.h"
#include "link/form6.h"
#include "link/frame.h"
#include "link/frameheader.h"

namespace tvx {

namespace {
constexpr int kReadMemory = 57;
constexpr int kWriteMemory = 60;
constexpr int kGlobalFlagAddress = 6 * 256 + 78;

// Fills the shared frame header and the request's first elements. The board
// address goes only into the frame; the header's current board stays.
TransferArray request(int board, int cmd, int cnt, int reccount)
{
    TransferArray txd = makeTransfer();
    frameHeader().header(txd, cmd, cnt, reccount);
    txd[2] = static_cast<std::int16_t>(board);
    return txd;
}

void writeZero(int board, int address)
{
    TransferArray txd = request(board, kWriteMemory, 4, 1);
    txd[5] = 4; // one value byte + 3
    txd[6] = static_cast<std::int16_t>(address / 256);
    txd[7] = static_cast<std::int16_t>(address % 256);
    txd[8] = 0;
    TransferArray rxd = makeTransfer();
    form6().sendit(txd);
    form6().receive(rxd);
}
} // namespace

void Form1::almreceive()
{
    TransferArray txd = request(alm_adr, kReadMemory, 3, almdatareturn + 6);
    txd[5] = static_cast<std::int16_t>(almpos / 256);
    txd[6] = static_cast<std::int16_t>(almpos % 256);
    txd[7] = almdatareturn;
    TransferArray rxd = makeTransfer();
    Form6& link = form6();
    for (int attempt = 0; attempt < 3; ++attempt) {
        link.sendit(txd);
        link.receive(rxd);
        if (link.flush == 1)
            return;
        if (!link.failed()) {
            almdat = rxd[5];
            almdat2 = rxd[6];
            almdat3 = rxd[7];
            if (almdat == 1)
                setAlarmPicture(true);
            return;
        }
    }
}

void Form1::almreset()
{
    writeZero(alm_adr, almpos);
}

void Form1::enableglobalflg()
{
    writeZero(1, kGlobalFlagAddress);
}

} // namespace tvx
