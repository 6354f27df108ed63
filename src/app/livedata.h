#pragma once
// The live values of the board that the status window holds, by name, for
// the windows of other subsystems (the graphic screens): setpoints
// ("setpoint1".."setpoint8", "aosetpoint1".."aosetpoint4"), meters
// ("kwhmeter1", "kwmeter1", "kwpmeter1", "kwptimemeter1", ...), the logic
// variable ("lvpos", "logicvardata", "lvdatacnt"), the poll mask ("cmdenb"),
// the board of a graphic edit ("adrcnt") and the success flags
// ("aicommflg", "setpcommflg", ... as "True" / "False"). The status
// subsystem installs the provider when it registers its windows; the status
// window's procedures themselves are run by name through
// dataSetWindow("dostat")->run(...).

#include <QString>
#include <functional>
#include <optional>

namespace tvx::livedata {

struct Provider {
    std::function<std::optional<QString>(const QString&)> get;
    std::function<bool(const QString&, const QString&)> set;
};

void install(Provider provider);
// The value of that name; nothing without a provider or for an unknown name.
std::optional<QString> value(const QString& name);
// Sets it; false without a provider, for an unknown name or a value that
// does not fit the variable.
bool setValue(const QString& name, const QString& value);

} // namespace tvx::livedata
