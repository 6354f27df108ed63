// The bulk transfer window on a 1366 x 768 screen, shown as the menu shows
// it: the board count next to "System Board Count:" has its room from the
// opening (it is written only when a run starts, on a window already laid
// out) and shows whole after a run, for one board file and for the most a
// new job holds; the window still fits the screen with every text whole.

#include "support/setupfixture.h"
#include "support/windowfit.h"

#include "app/openjob.h"
#include "common/recordfile.h"
#include "transfer/dwnload.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

using namespace tvx;
using namespace tvx::test;

namespace {

const bool kSmallScreen = [] {
    windowfit::useSmallScreen();
    return true;
}();

class DwnloadFit : public SetupTest {};

} // namespace

TEST_F(DwnloadFit, BoardCountShowsWholeAfterARun)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    openjob().jobpath = dir;
    Dwnload& d = dwnload();
    int files = 1;
    for (const int boards : {1, 32}) {
        SCOPED_TRACE(boards);
        for (; files < boards; ++files)
            ASSERT_TRUE(record::writeTextFile(dir + QStringLiteral("/board%1.KVL").arg(files + 1), 128,
                                              QStringList(1695), nullptr));
        d.show();
        pumpEvents(10);
        QLabel* count = d.brdcnt();
        EXPECT_GE(count->contentsRect().width(), count->fontMetrics().horizontalAdvance(QStringLiteral("32")));
        d.dlall()->click(); // no data set: the run only counts the boards
        d.brddl()->setChecked(true);
        d.dlapply_Click();
        pumpEvents(10);
        ASSERT_EQ(count->text(), QString::number(boards));
        const QFontMetrics fm = count->fontMetrics();
        EXPECT_GE(count->contentsRect().width(),
                  std::max(fm.horizontalAdvance(count->text()), fm.boundingRect(count->text()).right() + 1));
        EXPECT_TRUE(count->isVisible());
        const QStringList faults = windowfit::inspect(d.form(), QStringLiteral("dwnload-count"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(d.unload());
    }
}
