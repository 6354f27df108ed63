#pragma once
// A carrier whose input is only what a caller puts there: for the link's
// rules looked at on their own.

#include "link/carrier.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace boardsim {

// Bytes that come are held until taken or dropped; nothing answers what is
// sent (the link's rules looked at on their own).
class HeldBytes : public tvx::Carrier {
public:
    bool isOpen() const override { return true; }
    void clearInput() override { input_.clear(); }
    tvx::LinkFault send(const QByteArray&, const tvx::SendContext&) override { return {}; }
    int count() const override { return static_cast<int>(input_.size()); }
    QByteArray take(int n) override
    {
        const QByteArray r = n > 0 ? input_.left(n) : input_;
        input_.remove(0, r.size());
        return r;
    }
    QByteArray peek(int n) const override { return input_.left(n); }
    void drop(int n) override { input_.remove(0, std::min<qsizetype>(n, input_.size())); }
    std::uint64_t received() const override { return received_; }
    void comes(const QByteArray& b)
    {
        input_ += b;
        received_ += static_cast<std::uint64_t>(b.size());
    }

private:
    QByteArray input_;
    std::uint64_t received_ = 0;
};

} // namespace boardsim
