/*
 * Carries the history run's board traffic over the shared Form6 link. An exchange puts the frame
 * header and the request's data bytes in the transmit array, sends it, receives into the reply
 * array and copies the reply bytes out. A next-block request sends only one raw byte, and again()
 * only receives. While a request is out, the Holds guard puts the run's hold callback into
 * form6().holding and gives the link back its previous callback afterwards. The free functions put
 * the link's wait figures on a window's labels.
 */
#include "history/formlink.h"

#include "app/form1.h"
#include "app/scaling.h"
#include "common/numtext.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QLabel>

namespace tvx::history {

double scaledCount(int input, int count)
{
    // The count goes to the scaling service as decimal text, and numval turns the scaled text back
    // into a number.
    return numval(scaling().scale(input, QString::number(count)));
}

void showWaits(BlockReply reply, QLabel* hutbtout, QLabel* tstat)
{
    const WaitFigures f = waitFigures(reply, form6().timeout, form6().recwait);
    // A label changes only when the link gives that figure and the label exists, so a missing
    // figure leaves the old text.
    if (f.hutbtout && hutbtout)
        hutbtout->setText(*f.hutbtout);
    if (f.tstat && tstat)
        tstat->setText(*f.tstat);
}

void showHeld(double seconds, QLabel* hutbtout)
{
    if (hutbtout)
        hutbtout->setText(heldFigure(form6().recwait, seconds));
}

class FormLink::Holds {
public:
    // The link's current holding callback is moved aside and the run's one put in its place. The
    // destructor puts it back even when sendit or receive throws. Copying is deleted so the
    // callback is restored exactly once.
    explicit Holds(const FormLink& l) : before_(std::move(form6().holding)) { form6().holding = l.holds_; }
    ~Holds() { form6().holding = std::move(before_); }
    Holds(const Holds&) = delete;
    Holds& operator=(const Holds&) = delete;

private:
    std::function<void(double, bool)> before_;
};

bool FormLink::versionCheck(int& firmware, int& boardYear)
{
    Form1& f = form1();
    f.version_chk();
    // On a failed link the firmware and year references keep their old values and false is
    // returned.
    if (form6().failed())
        return false;
    firmware = static_cast<int>(f.versionValue());
    boardYear = static_cast<int>(numval(f.yre));
    return true;
}

std::optional<QByteArray> FormLink::exchange(int cmd, const std::vector<int>& data, int replyLength)
{
    // Nothing is sent when the reply would be longer than kMaxTaken or the data would not fit in
    // the transfer array after the header.
    if (replyLength > kMaxTaken || static_cast<int>(data.size()) > kMaxRequest - 6)
        return std::nullopt;
    frameHeader().header(txd_, cmd, static_cast<int>(data.size()), replyLength);
    for (size_t i = 0; i < data.size(); ++i)
        txd_[5 + i] = static_cast<std::int16_t>(data[i] & 0xFF);
    Form6& l = form6();
    // The hold stays in place through both the send and the receive.
    const Holds holds(*this);
    l.sendit(txd_);
    l.receive(rxd_);
    return reply(replyLength);
}

std::optional<QByteArray> FormLink::nextBlock(int replyLength)
{
    Form6& l = form6();
    const Holds holds(*this);
    // The next-block byte is sent raw, with no frame header around it.
    l.sendRaw(QByteArray(1, char(kNextBlock)));
    l.receive(rxd_);
    return reply(replyLength);
}

std::optional<QByteArray> FormLink::again(int replyLength)
{
    // Nothing is sent here: the link receives again, for a reply that arrived late.
    form6().receive(rxd_);
    return reply(replyLength);
}

std::optional<QByteArray> FormLink::reply(int replyLength)
{
    // A failed link gives no reply at all. Otherwise slots 1 to replyLength become the reply's
    // bytes, slot 0 is skipped and each slot keeps its low byte.
    if (form6().failed())
        return std::nullopt;
    QByteArray r;
    r.reserve(replyLength);
    for (int k = 1; k <= replyLength; ++k)
        r.append(char(rxd_[static_cast<size_t>(k)] & 0xFF));
    return r;
}

bool FormLink::carriesNextBlock()
{
    // Every link kind except the gateway can carry the raw next-block byte.
    return form6().linkKind() != LinkKind::Gateway;
}

} // namespace tvx::history
