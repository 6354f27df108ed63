// The autocomplete box: completion, the pop-up list of matches, the
// history's size and duplicate rules, picks and keys.

#include "app/openjob.h"
#include "connection/autotype.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tvx;

namespace {

// Each test gets a fresh AutoType inside a shown 220 by 300 host, so geometry and key handling
// behave as they do on screen.
class AutoTypeTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        host = std::make_unique<QWidget>();
        box = new AutoType(host.get());
        box->resize(200, box->height());
        host->resize(220, 300);
        host->show();
    }
    void TearDown() override
    {
        // Destroying host also destroys box, its Qt child, before the base teardown runs.
        host.reset();
        WindowTest::TearDown();
    }
    // Keys are sent to the combo box's line edit, where typing happens.
    QLineEdit* field() const { return box->combo1()->lineEdit(); }
    void type(const QString& keys) { QTest::keyClicks(field(), keys); }
    void key(Qt::Key k) { QTest::keyClick(field(), k); }
    // Entries go in one by one through AddItem, so its sorting and refusal rules apply as they
    // would for the user.
    void history(const QStringList& entries)
    {
        for (const QString& e : entries)
            box->AddItem(e);
    }

    std::unique_ptr<QWidget> host;
    AutoType* box = nullptr;
};

// A completion selects the tail it added: "Pl" becomes "Plant A" with 5 characters selected from
// position 2, so the next key typed replaces that tail. With case ignored, the entry's own letters
// replace the typed ones. With case counting, "pl" finds nothing.
TEST_F(AutoTypeTest, TypingCompletesFromTheHistory)
{
    struct Case {
        const char* what;
        bool caseSensitive;
        QString typed;
        QString text;
        int selStart;
        int selLength;
    } cases[] = {
        {"start of an entry", true, "Pl", "Plant A", 2, 5},
        {"whole entry", true, "Office", "Office", 6, 0},
        {"nothing begins with it", true, "Xy", "Xy", 2, 0},
        {"other case, case counts", true, "pl", "pl", 2, 0},
        {"other case, case ignored: the entry's case wins", false, "pl", "Plant A", 2, 5},
        {"upper case, case ignored", false, "OF", "Office", 2, 4},
        {"the next letter replaces the completed tail", true, "Plant B", "Plant B", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's box keeps its history, text and case setting between cases, so each case
        // resets all three.
        box->ClearHistory();
        field()->clear();
        box->setCaseSensitive(c.caseSensitive);
        history({"Plant A", "Plant B", "Office"});
        type(c.typed);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_EQ(box->SelStart(), c.selStart);
        EXPECT_EQ(box->SelLength(), c.selLength);
        // Both fields carry the text.
        EXPECT_EQ(box->txtTypeIn()->text(), c.text);
    }
}

// Backspace first removes the selected tail and then one typed character, without completing
// again. Delete at position 0 removes the "P". Typing "p" then completes to "plaza", the only
// entry here that starts with lower-case p.
TEST_F(AutoTypeTest, BackspaceAndDeleteNeverBringACompletionBack)
{
    history({"Plant A", "Plant B", "plaza"});
    type("Pl");
    ASSERT_EQ(box->Text(), "Plant A");
    key(Qt::Key_Backspace); // removes the selected tail
    EXPECT_EQ(box->Text(), "Pl");
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->Text(), "P");
    field()->setCursorPosition(0);
    key(Qt::Key_Delete);
    EXPECT_EQ(box->Text(), "");
    // The next other key completes again.
    type("p");
    EXPECT_EQ(box->Text(), "plaza");
}

// Completion ignores case here but the list does not: after Backspace, "Pl" lists both Plant
// entries and leaves out "plaza". While the list is shown, the control's height is the combo box
// plus the list.
TEST_F(AutoTypeTest, PopUpListShowsEntriesBeginningWithTheTextCaseCounting)
{
    box->setCaseSensitive(false);
    history({"Plant A", "Plant B", "plaza", "Office"});
    type("P");
    // One character: no list, even though the field completed.
    EXPECT_EQ(box->Text(), "Plant A");
    EXPECT_TRUE(box->matches().isEmpty() || box->matches() == QStringList{"Plant A"});
    key(Qt::Key_Backspace);
    type("l");
    // "Pl" completed to "Plant A": the list follows the completed text.
    EXPECT_EQ(box->Text(), "Plant A");
    EXPECT_EQ(box->matches(), QStringList{"Plant A"});
    EXPECT_TRUE(box->matchesShown());
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->Text(), "Pl");
    EXPECT_EQ(box->matches(), (QStringList{"Plant A", "Plant B"}));
    EXPECT_EQ(box->height(), box->combo1()->height() + box->List1()->height());
    key(Qt::Key_Backspace);
    // With a single "P" left, the list hides again.
    EXPECT_FALSE(box->matchesShown());
}

// Escape hides the list, and the control shrinks back to the combo box's preferred height.
TEST_F(AutoTypeTest, EscapeHidesTheListAndShrinksTheControl)
{
    history({"Plant A", "Plant B"});
    type("Pl");
    key(Qt::Key_Backspace);
    ASSERT_TRUE(box->matchesShown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(box->matchesShown());
    EXPECT_EQ(box->height(), box->combo1()->sizeHint().height());
}

// pick(1) takes the second match, copies it into openjob().systemname, emits Click once and
// shrinks the control to the combo box.
TEST_F(AutoTypeTest, APickSetsTheSiteNameRaisesClickAndClosesTheList)
{
    history({"Plant A", "Plant B"});
    QSignalSpy clicks(box, &AutoType::Click);
    type("Pl");
    key(Qt::Key_Backspace);
    ASSERT_EQ(box->matches(), (QStringList{"Plant A", "Plant B"}));
    box->pick(1);
    EXPECT_EQ(box->Text(), "Plant B");
    EXPECT_EQ(openjob().systemname, "Plant B");
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(box->matchesShown());
    EXPECT_EQ(box->height(), box->combo1()->height());

    // Enter in the list picks as well.
    field()->clear();
    type("Pl");
    key(Qt::Key_Backspace);
    QTest::keyClick(field(), Qt::Key_Down); // into the list
    // Return in the list picks its current entry, the first one, and emits Click a second time.
    QTest::keyClick(box->List1(), Qt::Key_Return);
    EXPECT_EQ(box->Text(), "Plant A");
    EXPECT_EQ(clicks.count(), 2);
}

// In the list the arrow keys pick, as clicks do: the first Down goes into
// the list, the next picks its first entry.
TEST_F(AutoTypeTest, AnArrowKeyInTheListPicks)
{
    history({"Plant A", "Plant B"});
    QSignalSpy clicks(box, &AutoType::Click);
    type("Pl");
    key(Qt::Key_Backspace);
    ASSERT_TRUE(box->matchesShown());
    QTest::keyClick(field(), Qt::Key_Down); // into the list
    EXPECT_EQ(clicks.count(), 0);
    // The second Down, this time in the list, picks its first entry and closes the list.
    QTest::keyClick(box->List1(), Qt::Key_Down);
    EXPECT_EQ(box->Text(), "Plant A");
    EXPECT_EQ(openjob().systemname, "Plant A");
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(box->matchesShown());
}

// "Pla" after Backspace matches no entry exactly, so Return raises nothing. Typing "nt B" replaces
// the completed tail letter by letter and ends on the whole entry "Plant B", for which Return
// emits Click.
TEST_F(AutoTypeTest, EnterRaisesClickOnlyForAWholeEntry)
{
    history({"Plant A", "Plant B"});
    QSignalSpy clicks(box, &AutoType::Click);
    type("Pla");
    key(Qt::Key_Backspace); // half-typed "Pla" stays
    ASSERT_EQ(box->Text(), "Pla");
    key(Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);
    type("nt B");
    ASSERT_EQ(box->Text(), "Plant B");
    key(Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
}

// The history is kept sorted and mirrored in combo1. A new entry is refused if it equals an entry
// or is the start of one, so "Plant A" and a second "Plant AB" are dropped, and "" is dropped
// while the history holds anything. With case ignored, "plant" counts as the start of "Plant AB";
// with case counting it is added.
TEST_F(AutoTypeTest, HistoryIsSortedAndRefusesDuplicatesAndPrefixes)
{
    history({"b", "A", "c"});
    EXPECT_EQ(box->history(), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(box->combo1()->count(), 3);
    EXPECT_EQ(box->combo1()->itemText(1), "b");
    // Adding never touches the typed text.
    EXPECT_EQ(box->Text(), "");

    box->ClearHistory();
    box->AddItem("Plant AB");
    box->AddItem("Plant A"); // the start of an entry
    box->AddItem("Plant AB");
    box->AddItem("");
    EXPECT_EQ(box->history(), QStringList{"Plant AB"});
    box->setCaseSensitive(false);
    box->AddItem("plant");
    EXPECT_EQ(box->ListCount(), 1);
    box->setCaseSensitive(true);
    box->AddItem("plant");
    EXPECT_EQ(box->ListCount(), 2);

    box->ClearHistory();
    box->AddItem(""); // an empty history takes the empty text
    EXPECT_EQ(box->ListCount(), 1);
    // RemoveItem(0) empties both the history and combo1.
    box->RemoveItem(0);
    EXPECT_EQ(box->ListCount(), 0);
    EXPECT_EQ(box->combo1()->count(), 0);
}

// Twenty-five distinct entries, none the start of another, leave 19.
TEST_F(AutoTypeTest, HistoryHoldsOneLessThanItsSize)
{
    for (int i = 0; i < 25; ++i)
        box->AddItem(QStringLiteral("Site %1").arg(QChar('a' + i)));
    EXPECT_EQ(box->ListCount(), 19);
    // SetToList replaces the whole history with the given list, in its order.
    box->setHistorySize(4420);
    box->SetToList({"x", "y"});
    EXPECT_EQ(box->history(), (QStringList{"x", "y"}));
}

// setText runs the same completion as typing, fills both fields and emits Change at least once.
TEST_F(AutoTypeTest, TextSetByProgramCompletesLikeTyping)
{
    history({"Plant A", "Office"});
    QSignalSpy changes(box, &AutoType::Change);
    box->setText("Pl");
    EXPECT_EQ(box->Text(), "Plant A");
    EXPECT_EQ(box->txtTypeIn()->text(), "Plant A");
    EXPECT_GE(changes.count(), 1);
    // Style 2 shows the text box; another style shows nothing to read.
    box->setStyle(2);
    EXPECT_EQ(box->Text(), "Plant A");
    // Under style 3, Text reads "" and SelStart 0 even though the completed text was set.
    box->setStyle(3);
    EXPECT_EQ(box->Text(), "");
    EXPECT_EQ(box->SelStart(), 0);
}

// Keys as the user gives them: to the widget holding the focus inside a
// dialog (an editable combo box keeps the focus itself).
TEST_F(AutoTypeTest, KeysWorkWhereTheyArrive)
{
    // The dialog owns site and other, so both are destroyed with it at the end of the test.
    QDialog dialog;
    auto* site = new AutoType(&dialog);
    auto* other = new QLineEdit(&dialog);
    site->setGeometry(0, 0, 200, site->height());
    other->move(0, 200);
    dialog.resize(220, 300);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    site->AddItem("Plant A");
    site->AddItem("Plant B");
    site->AddItem("North Yard");
    const int oneField = site->combo1()->sizeHint().height();
    // press sends each key to whichever widget holds the focus at that moment, as real key presses
    // arrive.
    auto press = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // "Pl" completes to "Plant A"; Backspace leaves "Pl" and the list open.
    auto listOpen = [&] {
        site->combo1()->lineEdit()->clear();
        site->SetFocus();
        QTest::keyClicks(QApplication::focusWidget(), "Pl");
        // ASSERT_EQ here returns only from the lambda.
        ASSERT_EQ(site->Text(), "Plant A");
        press(Qt::Key_Backspace);
    };

    site->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), site->combo1());
    QTest::keyClicks(site->combo1(), "Pla");
    ASSERT_EQ(site->Text(), "Plant A");
    // Backspace removes the selected "nt A", leaving the typed "Pla".
    press(Qt::Key_Backspace);
    EXPECT_EQ(site->Text(), "Pla");
    press(Qt::Key_Backspace);
    EXPECT_EQ(site->Text(), "Pl");
    site->combo1()->lineEdit()->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(site->Text(), "l");

    listOpen();
    EXPECT_EQ(site->Text(), "Pl");
    ASSERT_TRUE(site->matchesShown());
    // Escape closes the list only. The dialog, which would take Escape as a reject, stays visible,
    // and the text stays "Pl".
    press(Qt::Key_Escape);
    EXPECT_FALSE(site->matchesShown());
    EXPECT_EQ(site->height(), oneField);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(site->Text(), "Pl");

    listOpen();
    // Down moves the focus into List1 without changing the text. Return there picks "Plant A"
    // rather than reaching the dialog.
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), site->List1());
    EXPECT_EQ(site->Text(), "Pl");
    press(Qt::Key_Return);
    EXPECT_EQ(site->Text(), "Plant A");

    listOpen();
    ASSERT_TRUE(site->matchesShown());
    // Losing the focus to another widget hides the list once the focus events are processed.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(site->matchesShown());
    EXPECT_EQ(site->height(), oneField);
}

} // namespace
