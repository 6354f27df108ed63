// The Click of a list box: a mouse click and a keyboard move run it once
// each; an entry the program makes current runs nothing.

#include "common/listclick.h"
#include "support/testsupport.h"

#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

class ListClickTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        host = std::make_unique<QWidget>();
        list = new QListWidget(host.get());
        list->addItems({"Alpha", "Bravo", "Charlie", "Delta"});
        (new QVBoxLayout(host.get()))->addWidget(list);
        connectListClick(list, host.get(), [this](int row) {
            clicks.push_back(row);
            if (duringClick)
                duringClick();
        });
        host->show();
        list->setFocus();
    }
    void TearDown() override
    {
        host.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<QWidget> host;
    QListWidget* list = nullptr;
    std::vector<int> clicks;
    std::function<void()> duringClick;
};

} // namespace

TEST_F(ListClickTest, KeysThatPickAnEntryRunTheClickOnce)
{
    struct Case {
        const char* what;
        int start; // the entry picked before, -1 for none
        int key;
        std::vector<int> clicks;
    } cases[] = {
        {"Down from nothing picks the first", -1, Qt::Key_Down, {0}},
        {"Page Down from nothing picks the first", -1, Qt::Key_PageDown, {0}},
        {"Home from nothing picks the first", -1, Qt::Key_Home, {0}},
        {"End from nothing picks the last", -1, Qt::Key_End, {3}},
        {"Up from nothing picks the last", -1, Qt::Key_Up, {3}},
        {"Page Up from nothing picks the last", -1, Qt::Key_PageUp, {3}},
        {"Down", 1, Qt::Key_Down, {2}},
        {"Up", 2, Qt::Key_Up, {1}},
        {"Home", 2, Qt::Key_Home, {0}},
        {"End", 0, Qt::Key_End, {3}},
        {"Page Down", 0, Qt::Key_PageDown, {3}},
        {"a typed first letter", 0, Qt::Key_C, {2}},
        {"Down on the last entry", 3, Qt::Key_Down, {}},
        {"Up on the first entry", 0, Qt::Key_Up, {}},
        {"Space on the picked entry", 1, Qt::Key_Space, {}},
        {"Return", 1, Qt::Key_Return, {}},
        {"Escape", 1, Qt::Key_Escape, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->clearSelection();
        list->setCurrentRow(-1);
        if (c.start >= 0)
            list->setCurrentRow(c.start);
        clicks.clear();
        QTest::keyClick(list, Qt::Key(c.key));
        EXPECT_EQ(clicks, c.clicks);
        if (!c.clicks.empty()) {
            EXPECT_EQ(list->currentRow(), c.clicks.back());
        }
    }
}

// The list puts its focus frame on the first entry when it takes the focus,
// without picking it: Space picks that entry, and the first move goes as
// from a list with nothing picked.
TEST_F(ListClickTest, AnEntryWithTheFocusFrameOnlyIsPickedByTheFirstKey)
{
    struct Case {
        int key;
        int picks;
    } cases[] = {{Qt::Key_Space, 0}, {Qt::Key_Down, 0}, {Qt::Key_End, 3}, {Qt::Key_Up, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        list->clearSelection();
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        ASSERT_FALSE(list->item(0)->isSelected());
        clicks.clear();
        QTest::keyClick(list, Qt::Key(c.key));
        EXPECT_EQ(clicks, std::vector<int>{c.picks});
        EXPECT_TRUE(list->item(c.picks)->isSelected());
    }
}

TEST_F(ListClickTest, TheProgramMovingTheEntryIsNoPick)
{
    list->setCurrentRow(2);
    list->setCurrentItem(list->item(1));
    list->clear();
    list->addItems({"Echo", "Foxtrot"});
    list->setCurrentRow(1);
    EXPECT_TRUE(clicks.empty());
    // A pick that moves the entry itself runs once.
    duringClick = [this] { list->setCurrentRow(0); };
    QTest::keyClick(list, Qt::Key_Down); // on the last entry: nothing
    EXPECT_TRUE(clicks.empty());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(clicks, std::vector<int>{0});
}

TEST_F(ListClickTest, AMouseClickRunsOnceAlsoOnThePickedEntry)
{
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, std::vector<int>{2});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, (std::vector<int>{2, 2}));
}

// A pick may close the window that holds the list.
TEST_F(ListClickTest, APickThatDeletesTheListEndsThere)
{
    list->setCurrentRow(0);
    duringClick = [this] { host.reset(); };
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(host, nullptr);
}
