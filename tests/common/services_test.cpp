// The dialog service, the wait and the window registry.

#include "support/testsupport.h"

#include "common/ending.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

class SampleWindow : public Window {
public:
    static constexpr const char* kName = "sample";
    SampleWindow() : Window(QString::fromLatin1(kName)) {}

    int counter = 0; // state that outlives the controls
    int loads = 0, unloads = 0;
    bool refuseClose = false;
    QLabel* label = nullptr;
    std::function<void()> duringLoad; // run inside the load step

protected:
    QWidget* createForm() override
    {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        label = new QLabel(QStringLiteral("hello"));
        label->setObjectName(QStringLiteral("sampleLabel"));
        l->addWidget(label);
        return w;
    }
    void Form_Load() override
    {
        ++loads;
        if (duringLoad)
            duringLoad();
    }
    bool Form_QueryUnload(UnloadMode) override { return !refuseClose; }
    void Form_Unload() override { ++unloads; }
    void controlsReleased() override { label = nullptr; }
};

class OtherWindow : public SampleWindow {
public:
    static constexpr const char* kName = "other";
};

// The same window as a dialog.
class DialogWindow : public SampleWindow {
public:
    static constexpr const char* kName = "dialog";

protected:
    QWidget* createForm() override
    {
        auto* d = new QDialog;
        auto* l = new QVBoxLayout(d);
        auto* b = new QPushButton(QStringLiteral("&Exit"));
        b->setObjectName(QStringLiteral("exitButton"));
        l->addWidget(b);
        return d;
    }
};

// A window whose close is the program's end, as the main window's.
class EndingWindow : public DialogWindow {
public:
    static constexpr const char* kName = "ending";

protected:
    bool closeEndsProgram() const override { return true; }
};

// Presses that button of every message box that is up, as a user would.
void pressOnTheBox(QMessageBox::StandardButton button)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->button(button)->click();
}

} // namespace

TEST_F(WindowTest, DialogsScriptedAnswersAndRecordedTexts)
{
    Dialogs::queueAnswer(Answer::No);
    EXPECT_EQ(Dialogs::message("Exit-are you sure?", MsgButtons::YesNo, MsgIcon::Question), Answer::No);
    // Nothing queued: the first button of the set.
    EXPECT_EQ(Dialogs::message("Invalid Input"), Answer::Ok);
    EXPECT_EQ(Dialogs::message("Save?", MsgButtons::YesNoCancel), Answer::Yes);
    Dialogs::beep();
    Dialogs::queueFile("/tmp/x.txt");
    EXPECT_EQ(Dialogs::saveFile("Save As", "Text(*.txt)|*.txt"), "/tmp/x.txt");
    EXPECT_EQ(Dialogs::openFile("Open File", "*.hex"), QString()); // cancelled

    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{"Exit-are you sure?", "Invalid Input", "Save?"}));
    EXPECT_EQ(Dialogs::beeps(), 1);
    const auto& shown = Dialogs::shown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(shown[0].answer, "No");
    EXPECT_EQ(shown[0].title, "Tolvanex");
    EXPECT_EQ(shown[4].kind, ShownDialog::SaveFile);
    EXPECT_EQ(shown[4].title, "Save As");
}

TEST_F(WindowTest, DialogsRealModeShowsAMessageBox)
{
    Dialogs::setScripted(false);
    // Answer the real box as a user would: find it and press its No button.
    bool openWhileShown = false;
    QTimer::singleShot(0, [&] {
        openWhileShown = Dialogs::boxOpen();
        pressOnTheBox(QMessageBox::No);
    });
    EXPECT_FALSE(Dialogs::boxOpen());
    const Answer a = Dialogs::message("Exit-are you sure?", MsgButtons::YesNo, MsgIcon::Question);
    Dialogs::setScripted(true);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(Dialogs::boxOpen());
    EXPECT_EQ(a, Answer::No);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
}

// A question that tells a close from its buttons: a real box closed by Esc
// or by its title bar's X, or left by the program's end, answers what the
// caller named; its Cancel button still answers Cancel, and a plain
// message takes a close as before (Cancel). Scripted, a queued close does
// the same.
TEST_F(WindowTest, AQuestionClosedWithoutAButtonAnswersWhatItsCallerNamed)
{
    enum How { Esc, TitleBarX, CancelButton, ProgramEnd };
    const struct {
        How how;
        bool ask;
        Answer expected;
    } rows[] = {
        {Esc, true, Answer::Ignore},          {TitleBarX, true, Answer::Ignore}, {CancelButton, true, Answer::Cancel},
        {ProgramEnd, true, Answer::Ignore},   {Esc, false, Answer::Cancel},      {TitleBarX, false, Answer::Cancel},
        {CancelButton, false, Answer::Cancel},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(int(r.how)) + (r.ask ? " ask" : " message"));
        Dialogs::clear();
        Dialogs::setScripted(false);
        const auto closeIt = [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                switch (r.how) {
                case Esc:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case TitleBarX:
                    box->close();
                    break;
                case CancelButton:
                    box->button(QMessageBox::Cancel)->click();
                    break;
                case ProgramEnd:
                    // As the program ends: every running event loop ends.
                    setProgramEnding(true);
                    QCoreApplication::exit(0);
                    break;
                }
            }
        };
        Answer a = Answer::Ok;
        const auto show = [&] {
            QTimer::singleShot(0, closeIt);
            a = r.ask ? Dialogs::ask("Keep it?", MsgButtons::YesNoCancel, MsgIcon::Question, Answer::Ignore)
                      : Dialogs::message("Keep it?", MsgButtons::YesNoCancel, MsgIcon::Question);
        };
        if (r.how == ProgramEnd) {
            // Within the program's own loop, which its end leaves.
            QTimer::singleShot(0, show);
            QCoreApplication::exec();
        } else {
            show();
        }
        setProgramEnding(false);
        Dialogs::setScripted(true);
        EXPECT_EQ(a, r.expected);
    }
    Dialogs::clear();
    Dialogs::queueClosed();
    EXPECT_EQ(Dialogs::ask("Keep it?", MsgButtons::YesNoCancel, MsgIcon::Question, Answer::Ignore), Answer::Ignore);
    Dialogs::queueClosed();
    EXPECT_EQ(Dialogs::message("Keep it?", MsgButtons::YesNo, MsgIcon::Question), Answer::No);
    ASSERT_EQ(Dialogs::shown().size(), 2u);
    EXPECT_EQ(Dialogs::shown()[0].answer, "closed");
}

// The question of four buttons whose Cancel is the box closed: Esc and
// Cancel give the same answer, and Ignore is a button of its own.
TEST_F(WindowTest, AQuestionWhoseCancelIsItsCloseTellsIgnoreApart)
{
    enum How { Esc, CancelButton, IgnoreButton };
    const struct {
        How how;
        Answer expected;
    } rows[] = {{Esc, Answer::Cancel}, {CancelButton, Answer::Cancel}, {IgnoreButton, Answer::Ignore}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.how));
        Dialogs::clear();
        Dialogs::setScripted(false);
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                buttons = int(box->buttons().size());
                if (r.how == Esc)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->button(r.how == IgnoreButton ? QMessageBox::Ignore : QMessageBox::Cancel)->click();
            }
        });
        const Answer a = Dialogs::ask("Keep it?", MsgButtons::YesNoIgnoreCancel, MsgIcon::Question, Answer::Cancel);
        Dialogs::setScripted(true);
        EXPECT_EQ(a, r.expected);
        EXPECT_EQ(buttons, 4);
    }
    Dialogs::clear();
}

TEST_F(WindowTest, WaitLastsItsTimeOnTheScaledClock)
{
    Wait(0);
    Wait(-1);
    for (double s : {0.1, 1.5, 2.0, 10.0}) {
        const double start = programSeconds();
        Wait(s);
        EXPECT_GE(programSeconds() - start, s);
    }
}

TEST_F(WindowTest, WaitZeroProcessesNoEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    Wait(0);
    Wait(-1);
    EXPECT_FALSE(ran);
    Wait(0.1);
    EXPECT_TRUE(ran);
}

TEST_F(WindowTest, WaitKeepsEventsGoingAndNests)
{
    // A timer inside a 2-second wait starts its own 1-second wait 1.5 s in:
    // the outer wait ends no earlier than the inner one.
    double innerEnd = 0;
    bool inside = false;
    QTimer::singleShot(realMs(1.5), [&] {
        inside = insideWait();
        Wait(1);
        innerEnd = programSeconds();
    });
    const double start = programSeconds();
    EXPECT_FALSE(insideWait());
    Wait(2);
    EXPECT_FALSE(insideWait());
    EXPECT_TRUE(inside);
    const double outerEnd = programSeconds();
    EXPECT_GE(innerEnd - start, 2.5);
    EXPECT_GE(outerEnd, innerEnd);
}

TEST_F(WindowTest, WaitForStopsEarly)
{
    bool flag = false;
    QTimer::singleShot(realMs(0.5), [&] { flag = true; });
    EXPECT_TRUE(waitFor(1000, [&] { return flag; })); // true: ended by the flag, not by the time
    const double start = programSeconds();
    EXPECT_FALSE(waitFor(0.2, [] { return false; }));
    EXPECT_GE(programSeconds() - start, 0.2);
}

TEST(Clock, IsSteadyAndScales)
{
    // The program clock never goes back, whatever the time of day does, and
    // a change of scale keeps it continuous.
    const double a = programSeconds();
    const double old = timeScale();
    setTimeScale(0.5);
    const double b = programSeconds();
    setTimeScale(old);
    const double c = programSeconds();
    EXPECT_LE(a, b);
    EXPECT_LE(b, c);
}

TEST_F(WindowTest, RegistryLoadsOnTouchAndUnloadKeepsState)
{
    auto& w = win<SampleWindow>();
    EXPECT_FALSE(w.isLoaded()); // made, not loaded
    w.counter = 5;              // public state: no load
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(WindowRegistry::instance().find("sample"), &w);

    auto* label = w.control<QLabel>("sampleLabel"); // touching a control loads
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(w.loads, 1);
    EXPECT_EQ(w.form()->objectName(), "sample");

    EXPECT_TRUE(w.unload());
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(w.label, nullptr);
    EXPECT_EQ(w.counter, 5);
    EXPECT_EQ(w.unloads, 1);

    w.refuseClose = true;
    w.load();
    EXPECT_FALSE(w.unload());
    EXPECT_TRUE(w.isLoaded());
    w.form()->close(); // the close box asks the same question
    EXPECT_TRUE(w.isLoaded());
    w.refuseClose = false;
    w.form()->close();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(&win<SampleWindow>(), &w);
}

TEST_F(WindowTest, ControlsByNameFollowNewLoadsRenamesAndNewControls)
{
    auto& w = win<SampleWindow>();
    QLabel* first = w.control<QLabel>("sampleLabel");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w.control<QLabel>("sampleLabel"), first);
    EXPECT_EQ(w.control<QPushButton>("sampleLabel"), nullptr); // not of that kind

    // Renamed: found by its new name only; a control made later is found too.
    first->setObjectName("renamed");
    EXPECT_EQ(w.control<QLabel>("sampleLabel"), nullptr);
    EXPECT_EQ(w.control<QLabel>("renamed"), first);
    auto* later = new QLabel(w.form());
    later->setObjectName("sampleLabel");
    EXPECT_EQ(w.control<QLabel>("sampleLabel"), later);
    delete later;
    EXPECT_EQ(w.control<QLabel>("sampleLabel"), nullptr);

    // A new load has new controls.
    EXPECT_TRUE(w.unload());
    QLabel* again = w.control<QLabel>("sampleLabel");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, w.label);
    w.discardControls();
    EXPECT_NE(w.control<QLabel>("sampleLabel"), nullptr);
}

TEST_F(WindowTest, SnapshotWalkSurvivesUnloadingDuringTheWalk)
{
    auto& a = win<SampleWindow>();
    auto& b = win<OtherWindow>();
    b.load();
    a.load();
    const auto snap = WindowRegistry::instance().loadedSnapshot();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0], &b); // load order, not creation order
    int visited = 0;
    for (Window* w : snap) {
        ++visited;
        if (w == &b)
            a.unload(); // the next window of the walk goes away meanwhile
        if (w->isLoaded())
            w->form();
    }
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(WindowRegistry::instance().loadedSnapshot().size(), 1u);
}

// Escape in a dialog window asks its close request, as the close box does:
// refused, the window stays in view; granted, it unloads (never only hides).
TEST_F(WindowTest, EscapeInADialogWindowIsItsCloseBox)
{
    auto& w = win<DialogWindow>();
    w.show();
    w.refuseClose = true;
    QTest::keyClick(w.control<QPushButton>(QStringLiteral("exitButton")), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.unloads, 0);
    w.refuseClose = false;
    QTest::keyClick(w.form(), Qt::Key_Escape);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(w.unloads, 1);
}

TEST_F(WindowTest, ModalShowReturnsWhenTheWindowCloses)
{
    auto& w = win<SampleWindow>();
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(w.isModalRunning());
        w.unload();
    });
    w.showModal();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(w.isModalRunning());
}

// A window closed by the events its load step lets through (here: a message
// box while a timer closes it) is not shown afterwards, shown plainly or modal.
TEST_F(WindowTest, WindowClosedDuringItsLoadIsNotShown)
{
    auto& w = win<SampleWindow>();
    w.duringLoad = [&] {
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(w.isLoaded());
            w.form()->close();
            pressOnTheBox(QMessageBox::Ok);
        });
        Dialogs::setScripted(false);
        Dialogs::message(QStringLiteral("Graphics File not Found "));
        Dialogs::setScripted(true);
    };
    w.show();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.unloads, 1);
    w.showModal();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(w.isModalRunning());
    EXPECT_EQ(w.loads, 2);
}

// A close that reaches a window while a question is up (Esc or a close the
// box's own loop lets through, as a key pressed just as the box opened) does
// not free the window under the box, which is one of its controls, nor
// under the code that asked, which goes on with its controls: the close is
// asked once the question has ended. A window that refuses it stays.
TEST_F(WindowTest, AWindowClosedWhileItsQuestionIsUpClosesWhenTheQuestionEnds)
{
    enum How { CloseEvent, Esc };
    const struct {
        How how;
        bool refuse;
    } rows[] = {{CloseEvent, false}, {Esc, false}, {Esc, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(int(r.how)) + (r.refuse ? " refused" : ""));
        WindowRegistry::instance().reset();
        auto& w = win<DialogWindow>();
        w.show();
        w.refuseClose = r.refuse;
        // The box is the window's, as it is over the window that asks.
        Dialogs::setParent(w.form());
        Dialogs::setScripted(false);
        bool loadedUnder = false;
        QTimer::singleShot(0, [&] {
            QWidget* form = w.form();
            if (r.how == Esc) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(form, &key);
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(form, &close);
            }
            // The box's own loop runs on with the close asked.
            QTest::qWait(1);
            loadedUnder = w.isLoaded();
            pressOnTheBox(QMessageBox::Yes);
        });
        const Answer a = Dialogs::ask("Keep it?", MsgButtons::YesNo, MsgIcon::Question, Answer::No);
        Dialogs::setScripted(true);
        Dialogs::setParent(nullptr);
        EXPECT_EQ(a, Answer::Yes);
        EXPECT_TRUE(loadedUnder);
        // The asker goes on with the window's controls.
        EXPECT_TRUE(w.isLoaded());
        EXPECT_EQ(w.unloads, 0);
        // Back in the event loop: the close is asked.
        test::pumpEvents();
        test::pumpEvents();
        EXPECT_EQ(w.isLoaded(), r.refuse);
        EXPECT_EQ(w.unloads, r.refuse ? 0 : 1);
    }
}

// Scripted, the same: what a queued answer runs while its box is up is
// under the box. A close asked then waits for every question its asker
// puts, and for the asker's own waits, until the asker has returned to the
// event loop that ran it.
TEST_F(WindowTest, AScriptedQuestionRunsWhatHappensWhileItIsUpAndTheCloseWaitsForTheAsker)
{
    auto& w = win<SampleWindow>();
    w.show();
    bool openUnder = false, loadedUnder = false, loadedAfter = false;
    Dialogs::queueAnswer(Answer::No, [&] {
        openUnder = Dialogs::boxOpen();
        w.form()->close();
        test::pumpEvents();
        loadedUnder = w.isLoaded();
    });
    Dialogs::queueAnswer(Answer::Yes, [&] { doEvents(); });
    QEventLoop top; // the program's own loop, which runs the asker
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Dialogs::message("First?", MsgButtons::YesNo), Answer::No);
        EXPECT_FALSE(Dialogs::boxOpen());
        // Its own event processing and waits, and a second question.
        doEvents();
        Wait(0.5);
        EXPECT_EQ(Dialogs::message("Second?", MsgButtons::YesNo), Answer::Yes);
        Wait(0.5);
        loadedAfter = w.isLoaded() && w.label;
        QTimer::singleShot(0, &top, &QEventLoop::quit);
    });
    top.exec();
    EXPECT_TRUE(openUnder);
    EXPECT_TRUE(loadedUnder);
    EXPECT_TRUE(loadedAfter);
    test::pumpEvents();
    test::pumpEvents();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(w.unloads, 1);
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{"First?", "Second?"}));
}

// A modal window closed by Esc while a question its own code asked is up:
// its modal show goes on under the asker and ends once the asker is done.
TEST_F(WindowTest, AModalWindowClosedDuringItsQuestionEndsItsShowAfterTheAsker)
{
    auto& w = win<DialogWindow>();
    bool shownAfterAsking = false;
    QTimer::singleShot(0, [&] {
        Dialogs::queueAnswer(Answer::Yes, [&] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w.form(), &esc);
        });
        Dialogs::message("Keep it?", MsgButtons::YesNo);
        shownAfterAsking = w.isLoaded() && w.isModalRunning();
    });
    w.showModal();
    EXPECT_TRUE(shownAfterAsking);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(w.isModalRunning());
    EXPECT_EQ(w.unloads, 1);
}

// The main window's close is asked at once, also under a question (it is
// the program's end): it unloads, but its controls, among them the box
// still up, are freed only once the question has ended.
TEST_F(WindowTest, AWindowClosedAtOnceUnderAQuestionKeepsItsControlsUntilTheQuestionEnds)
{
    auto& w = win<EndingWindow>();
    w.show();
    const QPointer<QWidget> form = w.form();
    Dialogs::setParent(form);
    Dialogs::setScripted(false);
    bool unloadedUnder = false, formUnder = false;
    QTimer::singleShot(0, [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(form, &close);
        QTest::qWait(1);
        unloadedUnder = !w.isLoaded();
        formUnder = !form.isNull();
        pressOnTheBox(QMessageBox::Yes);
    });
    const Answer a = Dialogs::ask("Keep it?", MsgButtons::YesNo, MsgIcon::Question, Answer::No);
    Dialogs::setScripted(true);
    Dialogs::setParent(nullptr);
    EXPECT_EQ(a, Answer::Yes);
    EXPECT_TRUE(unloadedUnder);
    EXPECT_TRUE(formUnder);
    test::fromEventLoop([] {});
    test::pumpEvents();
    EXPECT_TRUE(form.isNull());
}
