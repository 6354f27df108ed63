#pragma once
// The history run's link: exchanges through Form6 with the shared frame
// header, the raw next-block byte, and the main window's version check.
#include "history/retrieval.h"
#include "link/frame.h"

class QLabel;

namespace tvx::history {

class FormLink : public HistoryLink {
public:
    bool versionCheck(int& firmware, int& boardYear) override;
    std::optional<QByteArray> exchange(int cmd, const std::vector<int>& data, int replyLength) override;
    std::optional<QByteArray> nextBlock(int replyLength) override;

    // The HTTP gateway carries frames only: the next-block byte cannot pass.
    static bool carriesNextBlock();

private:
    std::optional<QByteArray> reply(int replyLength);
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

// The link's wait figures after that reply of a block transfer, on a
// window's labels `hutbtout` and `tstat`.
void showWaits(BlockReply reply, QLabel* hutbtout, QLabel* tstat);

// A one-byte input count (firmware below 18) as the scaling service gives
// it for the input's sensor set-up.
double scaledCount(int input, int count);

} // namespace tvx::history
