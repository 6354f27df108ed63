#pragma once
// A billing date and a price as the sub-metering billing window shows them,
// and as the history's statements and billing blocks carry them.

#include <QString>

namespace tvx {

// "03/15/2023" and "2023-03-15" give "3/15/23"; a text that is no date
// stays as it is.
QString billDateText(const QString& text);
// A price per pulse shown as "##0.00"; a text that is no number stays as it
// is.
QString billPriceText(const QString& text);

} // namespace tvx
