#pragma once
// The program's identity as the splash and about windows show it.

#include "app/form1.h"

#include <QString>

namespace tvx::identity {

inline QString title()
{
    return QStringLiteral("Zentrova Software");
}
inline QString fileDescription()
{
    return QStringLiteral("Tarvo System Programing Software");
}
// "Version " followed by major, minor and revision joined by ".".
inline QString versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(ProgramVersion::major)
        .arg(ProgramVersion::minor)
        .arg(ProgramVersion::revision);
}

} // namespace tvx::identity
