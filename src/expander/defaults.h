#pragma once
// The default settings of the expander module, from the first row of the
// seed database's table "BoardData": the six default boxes and the
// "Comm Port" box. No other field is read.

#include "expander/lineprotocol.h"

#include <QHash>
#include <QString>

namespace tvx::expander {

struct Defaults {
    Settings settings;
    QString commPort;
};

inline constexpr const char* kBoardDataTable = "BoardData";

// Missing fields give empty texts.
Defaults defaultsFromRow(const QHash<QString, QString>& row);

// The serial port number of a "Comm Port" text: its leading number rounded
// to a whole number; a text with no leading number gives 0.
int commPortNumber(QStringView text);

} // namespace tvx::expander
