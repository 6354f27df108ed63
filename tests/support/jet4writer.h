#pragma once
// Seed-database fixtures: the program's own Jet 4 writer, with short names
// for the values of table rows.

#include "seeddb/jet4writer.h"

namespace tvx::test::jet4 {

using tvx::jet4::build;
using tvx::jet4::Column;
using tvx::jet4::Table;
using tvx::jet4::Type;
using tvx::jet4::Value;
using tvx::jet4::writeFile;

// A text value written as a literal, and the NULL value, for table rows.
inline Value v(const char* s)
{
    return QString::fromUtf8(s);
}
inline const Value null{};

} // namespace tvx::test::jet4
