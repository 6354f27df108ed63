#pragma once
// What the user sees of the zone-box page's Send while it runs: the send
// status, Exit, the tab strip and the Edit / Send button, taken every
// millisecond of real time (so during every wait) while it lives, each
// change with the program seconds it was first seen at.

#include "common/wait.h"
#include "status/dostat.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <vector>

namespace tvx::test {

class PageWatch {
public:
    struct Seen {
        double at = 0;
        QString sendstat;
        bool exit = false;
        bool tabs = false;
        bool saveall = false;
        QString saveallText;
        bool operator==(const Seen& o) const
        {
            return sendstat == o.sendstat && exit == o.exit && tabs == o.tabs && saveall == o.saveall &&
                   saveallText == o.saveallText;
        }
    };

    explicit PageWatch(Dostat& d)
        : sendstat_(d.form()->findChild<QLabel*>(QStringLiteral("sendstat"))),
          exit_(d.form()->findChild<QPushButton*>(QStringLiteral("iodone"))),
          tabs_(d.form()->findChild<QTabWidget*>(QStringLiteral("SSTab2"))),
          saveall_(d.form()->findChild<QPushButton*>(QStringLiteral("saveall")))
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    // What was seen from `from` on (program seconds), the state then
    // included.
    std::vector<Seen> since(double from) const
    {
        std::vector<Seen> out;
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (seen[i].at >= from || (i + 1 < seen.size() && seen[i + 1].at > from))
                out.push_back(seen[i]);
        return out;
    }

    std::vector<Seen> seen;

    // Takes what the page shows now.
    void look()
    {
        if (!sendstat_ || !exit_ || !tabs_ || !saveall_)
            return;
        Seen s{programSeconds(),      sendstat_->text(),   exit_->isEnabled(),
               tabs_->isEnabled(),    saveall_->isEnabled(), saveall_->text()};
        if (seen.empty() || !(seen.back() == s))
            seen.push_back(s);
    }

private:

    QPointer<QLabel> sendstat_;
    QPointer<QPushButton> exit_;
    QPointer<QTabWidget> tabs_;
    QPointer<QPushButton> saveall_;
    QTimer timer_;
};

} // namespace tvx::test
