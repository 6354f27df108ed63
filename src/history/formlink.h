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
    std::optional<QByteArray> again(int replyLength) override;
    void showHolds(std::function<void(double, bool)> shown) override { holds_ = std::move(shown); }

    // The HTTP gateway carries frames only: the next-block byte cannot pass.
    static bool carriesNextBlock();

private:
    std::optional<QByteArray> reply(int replyLength);
    // The link tells the run of its holds while the run uses it.
    class Holds;
    std::function<void(double, bool)> holds_;
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

// The link's wait figures after that reply of a block transfer, on a
// window's labels `hutbtout` and `tstat`.
void showWaits(BlockReply reply, QLabel* hutbtout, QLabel* tstat);
// While a request is held back `seconds` for a late reply: "Wait Cycles"
// counts on from the link's last wait.
void showHeld(double seconds, QLabel* hutbtout);

// A one-byte input count (firmware below 18) as the scaling service gives
// it for the input's sensor set-up.
double scaledCount(int input, int count);

} // namespace tvx::history
