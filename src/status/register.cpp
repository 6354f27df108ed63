/*
 * Connects the status window to the graphic screens. GraphicLiveData answers their reads and
 * writes of variables, fields, procedures and the refresh timer from the status window's
 * LiveStatus and zone-box page. registerWindows registers the status and flash windows, then
 * installs it as the LiveData provider. The LiveStatus is reached only through live(), which on
 * first use fills its graphic hooks with forwarders to livedata::graphicHooks(). This lets the
 * refresh tick call the graphic screens without knowing them.
 */
#include "status/register.h"

#include "app/livedata.h"
#include "app/openjob.h"
#include "link/frameheader.h"
#include "status/dostat.h"
#include "status/zones/flashwindow.h"

#include <QCheckBox>

namespace tvx::status {

namespace {

// The status window as the graphic screens see it.
class GraphicLiveData : public livedata::LiveData {
public:
    std::optional<QString> variable(const QString& name) override
    {
        // autocnt is held by the LiveStatus; every other name goes to the general live-data store.
        if (name == QLatin1String("autocnt"))
            return QString::number(live().autocnt);
        return livedata::value(name);
    }
    bool setVariable(const QString& name, const QString& value) override
    {
        if (name == QLatin1String("autocnt")) {
            // A value that is not a number stores 0, as QString::toInt gives.
            live().autocnt = value.toInt();
            return true;
        }
        return livedata::setValue(name, value);
    }
    livedata::Field field(const QString& control) override
    {
        // The zone-box pages' fields are the pages' own, whatever the main
        // page keeps under the same name.
        const zones::ZoneBox& zone = dostat().zoneBox();
        // The zone-box page is searched first, so a name it shows hides the main page's field of
        // that name.
        if (const auto z = zone.shown.find(control); z != zone.shown.end())
            return livedata::Field{z->second.text, z->second.colour, zone.answered(control)};
        // A main board's input or output box: decoded for the board polled
        // now with its own set-up.
        const auto it = live().shown.find(control);
        if (it != live().shown.end())
            return livedata::Field{it->second.text, it->second.colour, live().decoded(control)};
        // An unknown control gives an empty Field.
        return livedata::Field{};
    }
    bool run(const QString& p) override
    {
        LiveStatus& l = live();
        // Each receive procedure runs and then reports its communication flag; sreceive needs both
        // schedule flags set. Load procedures return their own result, and an unknown name returns
        // false.
        if (p == u"soreceive") return l.soreceive(), l.setpcommflg;
        if (p == u"aoreceive") return l.aoreceive(), l.aocommflg;
        if (p == u"sreceive") return l.sreceive(), l.tschcommflg1 && l.tschcommflg2;
        if (p == u"logicvarreceive") return l.logicvarreceive(), l.lvcommflg;
        if (p == u"soload") return l.soload();
        if (p == u"aoload") return l.aoload();
        if (p == u"lsload") return l.lsload();
        if (p == u"logicloadvar") return l.logicloadvar();
        if (p == u"displayclr") return l.displayclr(), true;
        if (p == u"autonext") return dostat().autonext(), true;
        if (p == u"qorlogicvarreceive") return dostat().qorlogicvarreceive();
        if (p == u"qorlogicloadvar") return dostat().qorlogicloadvar();
        return false;
    }
    void getschedule(QStringList& t, QStringList& p) override { live().getschedule(t, p); }
    int boardFileCount() override { return openjob().filcount(); }
    void setTimerEnabled(bool on) override
    {
        // Loads the window hidden when it is not loaded; its load starts the timer.
        auto* autorec = dostat().control<QCheckBox>(QStringLiteral("autorec"));
        // The checkbox and its click handler change only when the wanted state differs, so a
        // repeated call does not toggle the timer back.
        if (dostat().timerEnabled() != on) {
            autorec->setChecked(on);
            dostat().autorec_Click();
        }
    }
    // A window that is not loaded counts as stopped and hidden, and asking does not load it.
    bool timerEnabled() override { return dostat().isLoaded() && dostat().timerEnabled(); }
    void setTimerInterval(int ms) override { live().setInterval(ms); }
    bool isVisible() override { return dostat().isLoaded() && dostat().isVisible(); }
    void releaseIfHidden() override
    {
        if (dostat().isLoaded() && !dostat().isVisible())
            dostat().unload();
    }

private:
    static LiveStatus& live()
    {
        // The graphic screens' side of the refresh tick, found by name.
        LiveStatus& l = dostat().live();
        // An empty visible hook marks the hooks as unset; all of them are installed together, once
        // per LiveStatus.
        if (!l.graphic.visible) {
            using livedata::graphicHooks;
            // Each forwarder looks the graphic hook up at call time, so hooks the graphic screens
            // set later still take effect. A missing hook does nothing or gives false.
            l.graphic.visible = [] { return graphicHooks().visible && graphicHooks().visible(); };
            l.graphic.loadf = [] { if (graphicHooks().loadf) graphicHooks().loadf(); };
            l.graphic.graphicenb = [] { if (graphicHooks().graphicenb) graphicHooks().graphicenb(); };
            l.graphic.shows = [](const QString& tag, int point) { return graphicHooks().shows && graphicHooks().shows(tag, point); };
            l.graphic.rxdlogicdata = [] { if (graphicHooks().rxdlogicdata) graphicHooks().rxdlogicdata(); };
            l.graphic.qorrxdlogicdata = [] { if (graphicHooks().qorrxdlogicdata) graphicHooks().qorrxdlogicdata(); };
            l.graphic.loadvalue = [] { if (graphicHooks().loadvalue) graphicHooks().loadvalue(); };
            // With no graphic hook, addresspos gives -1 and lvaddress gives the frame header's
            // address.
            l.graphic.addresspos = [] { return graphicHooks().addresspos ? graphicHooks().addresspos() : -1; };
            l.graphic.saveflg = [] { return graphicHooks().saveflg && graphicHooks().saveflg(); };
            l.graphic.lvaddress = [] { return graphicHooks().lvaddress ? graphicHooks().lvaddress() : int(frameHeader().address); };
            l.graphic.gschedule = [](QStringList& t, QStringList& p) { if (graphicHooks().gschedule) graphicHooks().gschedule(t, p); };
        }
        return l;
    }
};

} // namespace

void registerWindows()
{
    registerDostat();
    registerFlashWindow();
    // The versions are read from the LiveStatus each time the flash window asks, not taken now.
    flashWindow().statusVersions = [](QString& cpu1, QString& cpu2) {
        cpu1 = dostat().live().cpu1ver;
        cpu2 = dostat().live().cpu2ver;
    };
    livedata::setLiveData([] {
        // One instance, made on the first call of the provider and kept for the rest of the
        // program's run.
        static GraphicLiveData data;
        return &data;
    });
}

} // namespace tvx::status
