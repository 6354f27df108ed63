#include "app/access.h"

#include "app/form1.h"
#include "app/pwsetup.h"
#include "common/dialogs.h"

#include <QStringList>
#include <vector>

namespace tvx {

namespace {

const QString kOnlineAndJob =
    QStringLiteral("You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !");

// The level sets and the message of each refusal.
struct LevelSet {
    std::vector<int> levels; // empty: no level check
    const char* message;
};

const LevelSet kNoLevel{{}, ""};
const LevelSet kHotKey4{{4}, "You Must Have A  Level 4 Password To View This Window"};
const LevelSet kNewJob4{{4}, "You Must Have A Level 4 Password To View This Window"};
const LevelSet k34{{3, 4}, "You Must Have A Level 3 or Level 4 Password To View This Window"};
const LevelSet kOpenJob34{{3, 4}, "You Must Have A Valid Password To View This Window"};
const LevelSet k234{{2, 3, 4}, "You Must Have A Level 2 or Higher Password To View This Window"};
const LevelSet k1to4{{1, 2, 3, 4}, "You Must Have A Level 1 or Higher Password To View This Window"};
const LevelSet k0to4{{0, 1, 2, 3, 4}, "You Must Have A Level 0 - 4 Password To View This Window"};
const LevelSet k1to5{{1, 2, 3, 4, 5}, "You Must Enter A Valid Password To View This Window"};

// How a way checks, step by step.
enum class Gate {
    None,         // level check only
    Job,          // openformchk, level check, open only when openform is 1
    JobThenLevel, // openformchk; only when it passed, the level check
    Warning,      // openformchk (its message only warns), the level check
};

struct Rule {
    Way way;
    Gate gate;
    const LevelSet* levels;
    const char* offlineMessage; // when set: online must be 1, else this message
    bool offlineCritical;
};

const char* const kOnline = "You must be Online before opening this Window";

// One table for the menus, the hot keys and the toolbar. A gated way that
// shows the online-and-job message never opens its window afterwards; a
// warning way opens it online with or without a job. The hot keys and
// toolbar buttons check the level of the menu item that opens the same
// window, or of the window's own opener.
const Rule kRules[] = {
    {Way::NewJob, Gate::None, &kNewJob4, nullptr, false},
    {Way::OpenJob, Gate::None, &kOpenJob34, nullptr, false},
    {Way::PrintJob, Gate::None, &kNoLevel, nullptr, false},
    {Way::ZentrovaSetup, Gate::Warning, &kNoLevel, kOnline, false},
    {Way::TimeSchedules, Gate::Job, &k34, nullptr, false},
    {Way::SetpointSetup, Gate::Job, &k34, nullptr, false},
    {Way::SetpointRange, Gate::Job, &k34, nullptr, false},
    {Way::Titles, Gate::JobThenLevel, &k34, nullptr, false},
    {Way::Holiday, Gate::Job, &k34, nullptr, false},
    {Way::TimedOverrides, Gate::Job, &k34, nullptr, false},
    {Way::SensorSetup, Gate::Job, &k34, nullptr, false},
    {Way::GlobalSetup, Gate::Job, &k34, nullptr, false},
    {Way::HistoryMode, Gate::Job, &k34, nullptr, false},
    {Way::TimeDate, Gate::JobThenLevel, &k234, nullptr, false},
    {Way::BoardStatus, Gate::Warning, &k1to4, kOnline, false},
    {Way::GraphicView, Gate::Job, &k0to4, nullptr, false},
    {Way::TemperatureAlarms, Gate::Job, &k34, nullptr, false},
    {Way::RetrieveHistory, Gate::Warning, &k234, kOnline, false},
    {Way::Connect, Gate::None, &k1to5, nullptr, false},
    {Way::SendData, Gate::None, &k34, "You must be online before downloading any schedules !", true},
    {Way::RetrieveData, Gate::None, &k34, "You must be online before downloading any schedules !", true},
    {Way::KeyDebug, Gate::None, &kHotKey4, nullptr, false},
    {Way::KeyLogic, Gate::None, &kHotKey4, nullptr, false},
    {Way::KeyPushbutton, Gate::Job, &k34, nullptr, false},
    {Way::KeyManual, Gate::Warning, &k234, kOnline, false},
    {Way::KeyTimedOverride, Gate::Warning, &k234, kOnline, false},
    {Way::ToolOpenJob, Gate::None, &kOpenJob34, nullptr, false},
    {Way::ToolConnect, Gate::Job, &k1to5, nullptr, false},
};

const Rule* ruleOf(Way way)
{
    for (const Rule& r : kRules)
        if (r.way == way)
            return &r;
    return nullptr;
}

bool checkLevel(const LevelSet& set)
{
    if (set.levels.empty())
        return true;
    // A password file that could not be read lets nobody through a gate.
    if (Pwsetup::refuseWhileUnread())
        return false;
    const Form1& f = form1();
    if (f.passwordenb != 1)
        return true;
    for (int l : set.levels)
        if (f.pwlevel == l)
            return true;
    Dialogs::message(QString::fromLatin1(set.message));
    return false;
}

} // namespace

void openformchk()
{
    Form1& f = form1();
    if (f.online == 1 && f.sysmode == 1) {
        f.openform = 1;
    } else {
        f.openform = 0;
        Dialogs::message(kOnlineAndJob, MsgButtons::Ok, MsgIcon::Critical);
    }
}

bool levelIn(std::initializer_list<int> levels)
{
    if (Pwsetup::fileUnread().failed())
        return false;
    const Form1& f = form1();
    if (f.passwordenb != 1)
        return true;
    for (int l : levels)
        if (f.pwlevel == l)
            return true;
    return false;
}

bool mayOpen(Way way)
{
    const Rule* r = ruleOf(way);
    if (!r)
        return false;
    switch (r->gate) {
    case Gate::None:
        if (!checkLevel(*r->levels))
            return false;
        break;
    case Gate::Job:
        openformchk();
        if (!checkLevel(*r->levels))
            return false;
        if (form1().openform != 1)
            return false;
        break;
    case Gate::JobThenLevel:
        openformchk();
        if (form1().openform != 1)
            return false;
        if (!checkLevel(*r->levels))
            return false;
        break;
    case Gate::Warning:
        openformchk();
        if (!checkLevel(*r->levels))
            return false;
        break;
    }
    if (r->offlineMessage && form1().online != 1) {
        Dialogs::message(QString::fromLatin1(r->offlineMessage), MsgButtons::Ok,
                         r->offlineCritical ? MsgIcon::Critical : MsgIcon::None);
        return false;
    }
    return true;
}

} // namespace tvx
