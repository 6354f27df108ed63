#pragma once
// Small stand-ins for the data-set windows, registered under the real window
// names. Each one has the hidden lists the record map names for its window
// and answers every routine the job store's tables call on it: the pack
// routine fills the lists from `data`, the unpack routine copies the lists
// back into `data`, every other routine is only noted in the call log.

#include "app/datasetwindow.h"
#include "app/jobstore.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

#include <ostream>

namespace tvx::test {

// "window.routine" of every routine run, in order, across all fakes.
inline QStringList& callLog()
{
    static QStringList log;
    return log;
}

class FakeDataSet : public DataSetWindow {
public:
    explicit FakeDataSet(const QString& name) : DataSetWindow(name)
    {
        const jobstore::Member* m = jobstore::memberForWindow(name);
        if (m) {
            for (const auto* lists : {&m->lists, &m->listsFrom32})
                for (const jobstore::ListMap& lm : *lists)
                    if (!listNames_.contains(QString::fromLatin1(lm.list)))
                        listNames_.append(QString::fromLatin1(lm.list));
            addRoutine(QString::fromLatin1(m->pack), [this, p = QString::fromLatin1(m->pack)] {
                note(p);
                for (const QString& l : listNames_)
                    fillList(hiddenList(l), data[l]);
            });
            const QString unpack = QString::fromLatin1(m->unpack.front());
            addRoutine(unpack, [this, unpack] {
                note(unpack);
                for (const QString& l : listNames_)
                    data[l] = listItems(hiddenList(l));
            });
            for (size_t i = 1; i < m->unpack.size(); ++i)
                addNoted(QString::fromLatin1(m->unpack[i]));
            if (m->extra == jobstore::Member::Extra::AccessPosition)
                addIntVariable(
                    QStringLiteral("dbposition"), [this] { return dbposition; },
                    [this](int v) { dbposition = v; });
        }
        for (const auto* table : {&jobstore::refreshTable(), &jobstore::collectionTable()})
            for (const jobstore::Row& row : *table)
                for (const jobstore::Step& s : row.steps)
                    if (s.kind == jobstore::Step::Routine && name == QLatin1String(s.window) &&
                        !hasRoutine(QString::fromLatin1(s.name)))
                        addNoted(QString::fromLatin1(s.name));
    }

    // Replaces a routine by one that is noted and then runs fn.
    void onRoutine(const QString& routine, std::function<void()> fn)
    {
        addRoutine(routine, [this, routine, fn] {
            note(routine);
            fn();
        });
    }

    QAbstractButton* exitButton() override { return control<QPushButton>(QStringLiteral("exitall")); }

    std::map<QString, QStringList> data; // list name -> the data set's values
    int dbposition = 0;

protected:
    QWidget* createForm() override
    {
        auto* f = new QWidget;
        auto* v = new QVBoxLayout(f);
        for (const QString& l : listNames_)
            makeHiddenList(f, l);
        for (const char* box : {"sotext2", "tempmin"}) {
            auto* e = new QLineEdit(f);
            e->setObjectName(QString::fromLatin1(box));
            v->addWidget(e);
        }
        auto* exit = new QPushButton(QStringLiteral("&Exit"), f);
        exit->setObjectName(QStringLiteral("exitall"));
        v->addWidget(exit);
        return f;
    }

private:
    void note(const QString& routine) { callLog().append(this->name() + QLatin1Char('.') + routine); }
    void addNoted(const QString& routine)
    {
        addRoutine(routine, [this, routine] { note(routine); });
    }

    QStringList listNames_;
};

// A fake of one window name, as its own type so the window registry can
// hold it.
template <class Name> class Fake : public FakeDataSet {
public:
    static constexpr const char* kName = Name::value;
    Fake() : FakeDataSet(QString::fromLatin1(kName)) {}
};

#define TVX_FAKE_NAME(Type, text)                                                                            \
    struct Type##Name {                                                                                      \
        static constexpr const char* value = text;                                                           \
    };                                                                                                       \
    using Type = Fake<Type##Name>;

TVX_FAKE_NAME(FakeHoliday, "holiday")
TVX_FAKE_NAME(FakeDaily, "daily")
TVX_FAKE_NAME(FakeSetpoint, "setpoint")
TVX_FAKE_NAME(FakeReset, "reset")
TVX_FAKE_NAME(FakeIosetup, "iosetup")
TVX_FAKE_NAME(FakeLitecontrol, "litecontrol")
TVX_FAKE_NAME(FakeDido, "didoalarms")
TVX_FAKE_NAME(FakeHismode, "hismode")
TVX_FAKE_NAME(FakeAccess, "Access")
TVX_FAKE_NAME(FakeDemand, "demand")
TVX_FAKE_NAME(FakeTolvanex, "tolvanex")
TVX_FAKE_NAME(FakeDostat, "dostat")
TVX_FAKE_NAME(FakeKwh, "kwh_int")
TVX_FAKE_NAME(FakeManual, "Manual")

// Registers the makers of the fakes above, so the job store can reach them
// by name before anything has touched them.
inline void registerFakes()
{
    registerDataSetWindow("holiday", [] { return &win<FakeHoliday>(); });
    registerDataSetWindow("daily", [] { return &win<FakeDaily>(); });
    registerDataSetWindow("setpoint", [] { return &win<FakeSetpoint>(); });
    registerDataSetWindow("reset", [] { return &win<FakeReset>(); });
    registerDataSetWindow("iosetup", [] { return &win<FakeIosetup>(); });
    registerDataSetWindow("litecontrol", [] { return &win<FakeLitecontrol>(); });
    registerDataSetWindow("didoalarms", [] { return &win<FakeDido>(); });
    registerDataSetWindow("hismode", [] { return &win<FakeHismode>(); });
    registerDataSetWindow("Access", [] { return &win<FakeAccess>(); });
    registerDataSetWindow("demand", [] { return &win<FakeDemand>(); });
    registerDataSetWindow("tolvanex", [] { return &win<FakeTolvanex>(); });
    registerDataSetWindow("dostat", [] { return &win<FakeDostat>(); });
    registerDataSetWindow("kwh_int", [] { return &win<FakeKwh>(); });
    registerDataSetWindow("Manual", [] { return &win<FakeManual>(); });
}

inline void unregisterFakes()
{
    for (const char* n : {"holiday", "daily", "setpoint", "reset", "iosetup", "litecontrol", "didoalarms",
                          "hismode", "Access", "demand", "tolvanex", "dostat", "kwh_int", "Manual"})
        unregisterDataSetWindow(QString::fromLatin1(n));
}

// The window fixture with the fakes registered and an empty call log.
class JobStoreTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        jobstore::resetLinks();
        registerFakes();
        callLog().clear();
    }
    void TearDown() override
    {
        unregisterFakes();
        jobstore::resetLinks();
        WindowTest::TearDown();
    }
};

} // namespace tvx::test
