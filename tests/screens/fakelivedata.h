#pragma once
// A stand-in for the status window's live data: variables and fields set by
// the test, procedures that record their calls and can be told to fail or
// to act.

#include "app/livedata.h"

#include <QStringList>
#include <functional>
#include <map>

namespace tvx::test {

class FakeLive : public livedata::LiveData {
public:
    // The tick read every group of the board.
    std::map<QString, QString> vars{{QStringLiteral("readmask"), QStringLiteral("1023")}};
    std::map<QString, livedata::Field> fields;
    QStringList calls;                               // "proc" or "proc@adrcnt"
    std::map<QString, std::function<bool()>> procs;  // what a procedure does; default: succeeds
    QStringList times = QStringList(24), positions = QStringList(224);
    bool timer = false;
    int interval = 0;
    bool visible = false;
    int boards = 0;

    std::optional<QString> variable(const QString& name) override
    {
        auto it = vars.find(name);
        return it == vars.end() ? std::optional<QString>() : it->second;
    }
    bool setVariable(const QString& name, const QString& value) override
    {
        vars[name] = value;
        return true;
    }
    livedata::Field field(const QString& control) override { return fields[control]; }
    bool run(const QString& procedure) override
    {
        calls << procedure + QLatin1Char('@') + vars[QStringLiteral("adrcnt")];
        auto it = procs.find(procedure);
        return it == procs.end() ? true : it->second();
    }
    void getschedule(QStringList& t, QStringList& p) override
    {
        for (int i = 0; i < 24 && i < t.size(); ++i)
            t[i] = times[i];
        for (int i = 0; i < 224 && i < p.size(); ++i)
            p[i] = positions[i];
    }
    int boardFileCount() override { return boards; }
    void setTimerEnabled(bool on) override { timer = on; }
    bool timerEnabled() override { return timer; }
    void setTimerInterval(int ms) override { interval = ms; }
    bool isVisible() override { return visible; }
    void releaseIfHidden() override {}
};

} // namespace tvx::test
