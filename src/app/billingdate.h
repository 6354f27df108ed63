#pragma once
// A billing date as the sub-metering billing window shows it, and as the
// history's statements and billing blocks carry it: "m/d/yy".

#include <QString>

namespace tvx {

// "03/15/2023" and "2023-03-15" give "3/15/23"; a text that is no date
// stays as it is.
QString billDateText(const QString& text);

} // namespace tvx
