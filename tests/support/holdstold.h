#pragma once
// The holds for a late reply the link tells (Form6::holdTold) while this
// object lives: when each began and ended, in program seconds; and when a
// wait ended with no reply or part of one (its reply may still come, and
// be held for). What a test asks of a hold is whether there was one before
// a frame, not how long the machine took over it (the bench prints that).

#include "common/wait.h"
#include "link/form6.h"

#include <QList>
#include <QObject>
#include <algorithm>

namespace tvx::test {

class HoldsTold {
public:
    struct Hold {
        double began, ended;
        int board; // the board whose late reply was held for
    };
    HoldsTold()
    {
        QObject::connect(&form6(), &Form6::holdTold, &context_, [this](int board, double seconds, bool over) {
            if (over)
                holds_.append({programSeconds() - seconds, programSeconds(), board});
        });
        QObject::connect(&form6(), &Form6::statusShown, &context_, [this](const QString& text) {
            if (text.startsWith(QStringLiteral("No Response...")) || text.startsWith(QStringLiteral("Partial Response...")))
                missed_.append(programSeconds());
        });
    }
    int count() const { return static_cast<int>(holds_.size()); }
    void clear()
    {
        holds_.clear();
        missed_.clear();
    }
    // Holds that began after `from` (for a reply of `board` alone, when given).
    int since(double from, int board = -1) const
    {
        return static_cast<int>(std::count_if(holds_.cbegin(), holds_.cend(), [&](const Hold& h) {
            return h.began > from && (board < 0 || h.board == board);
        }));
    }
    const QList<Hold>& all() const { return holds_; }
    // Waits that ended after `from` with no reply or part of one.
    int missedSince(double from) const
    {
        return static_cast<int>(std::count_if(missed_.cbegin(), missed_.cend(), [&](double at) { return at > from; }));
    }
    // Holds that ended after `from` and no later than `to` (the frame they
    // held reached the board at `to` or later).
    int endedWithin(double from, double to) const
    {
        return static_cast<int>(std::count_if(holds_.cbegin(), holds_.cend(),
                                              [&](const Hold& h) { return h.ended > from && h.ended <= to; }));
    }

private:
    QObject context_;
    QList<Hold> holds_;
    QList<double> missed_;
};

} // namespace tvx::test
