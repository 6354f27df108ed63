/*
 * Gives the element editor its logic that needs no window: the type list with its tags and box
 * kinds, the defaults and required fields of a new element, the drop position of a dragged box,
 * and walks over a GraphicsFile's element records that match one tag on one screen. nextElement
 * and prevElement begin at the record number in field 10 of the element shown and return a Step
 * whose shown element is passed to the next call. firstElement returns only a match.
 */
#include "screens/graphics/editing.h"

#include "common/numtext.h"

namespace tvx::screens {

const std::array<TypeEntry, 15>& typeEntries()
{
    // Entries 1, 8 and 14 are the ones kTypeSetupButtons, kTypeSchedulePosition and kTypeQorLogic
    // name, so the order is fixed.
    static const std::array<TypeEntry, 15> t{{
        {"Choose One", "", ""},
        {"Setup Buttons", "", ""},
        {"Analog Input Box", "AIDATA", "AI# (1-8)"},
        {"Digital Input Box", "DIDATA", "DI# (1-4)"},
        {"Digital Output Box", "DODATA", "DO# (1-8)"},
        {"Analog Output Box", "AODATA", "AO# (1-4)"},
        {"Setpoint Box", "SETPOINTDATA", "OSP (1-8)"},
        {"Schedule Box", "SCHEDULEDATA", "Schedule# (0-23)"},
        {"Schedule Position Box", "SCHEDULEPOSITIONDATA", "Schedule# (0-223)"},
        {"Analog Output Setpoint Box", "AOSETPOINT", "AO# (1-4)"},
        {"VAV Analog Input Data", "VAVDATA", "VAV AI#(1-7)"},
        {"VAV Analog AO_DO_DI Data", "VAVAODODIDATA", "VAV AI#(1-8)"},
        {"Meter Box", "METERDATA", "Meter#(1-16)"},
        {"Logic Variable", "LOGICVAR", "Variable#"},
        {"QOR100 Logic Variable", "QORLOGICVAR", "Variable#"},
    }};
    return t;
}

int typeEntryOf(QStringView tag)
{
    const auto& t = typeEntries();
    // Starting at 2 keeps an empty tag from resolving to the two button entries.
    for (int i = 2; i < static_cast<int>(t.size()); ++i)
        if (tag == QLatin1String(t[static_cast<std::size_t>(i)].tag))
            return i;
    return -1;
}

BoxKind entryBoxKind(int entry)
{
    // For every entry this gives the same kind as boxKind gives for that entry's tag.
    if ((entry >= 2 && entry <= 5) || (entry >= 10 && entry <= 12))
        return BoxKind::Value;
    if (entry >= 6 && entry <= 9)
        return BoxKind::Entry;
    if (entry == 13 || entry == 14)
        return BoxKind::Logic;
    return BoxKind::None;
}

QStringList numberFormats()
{
    return {QStringLiteral("000.0"), QStringLiteral("00.00"), QStringLiteral("0.000"),
            QStringLiteral(".0000"), QStringLiteral("0000"),  QStringLiteral("ON-OFF")};
}

void defaultSettings(EditBoxes& bdat, QString& digit, int typeEntry)
{
    bdat[5] = QStringLiteral("2000");
    bdat[6] = QStringLiteral("3000");
    // Name, address and point are left as typed. A Schedule Position Box defaults to width 328 and
    // any other type to 655.
    bdat[7] = typeEntry == kTypeSchedulePosition ? QStringLiteral("328") : QStringLiteral("655");
    bdat[8] = QStringLiteral("255");
    digit = QStringLiteral("000.0");
}

int firstEmptyField(const EditBoxes& bdat)
{
    for (int k = 4; k <= 8; ++k)
        if (bdat[static_cast<std::size_t>(k)].isEmpty())
            return k;
    return -1;
}

QString dropStart(int at, int size)
{
    // Dividing by 2.0 keeps the half: a drop at 1000 with size 655 gives 672.5.
    return numstr(at - size / 2.0);
}

namespace {

bool matches(const Element& e, const QString& tag, int screen)
{
    return e.tag() == tag && numval(e[1]) == screen;
}

// Looks at record r. An empty record matches nothing and leaves the fields
// of the record looked at before it (name to height blanked).
bool lookAt(const GraphicsFile& file, int r, Element& buf, const QString& tag, int screen)
{
    const QString text = file.record(r);
    if (!text.isEmpty()) {
        buf = splitElement(text);
        if (matches(buf, tag, screen))
            return true;
    }
    // Fields 1, 2 and 10 survive a miss. The shown element therefore keeps the record number of
    // the last non-empty record looked at, and the next step starts from there.
    for (int k = 3; k <= 9; ++k)
        buf[k].clear();
    return false;
}

int parsedRecord(const Element& e)
{
    return static_cast<int>(numval(e[10]));
}

} // namespace

Step nextElement(const GraphicsFile& file, const Element& current, const QString& tag, int screen)
{
    Step s;
    s.shown = current;
    const int n = parsedRecord(current);
    const int last = std::min(file.recordnum, kLastElementRecord);
    // Starts after the shown record, or at 102 when it has none, and runs up to recordnum
    // inclusive but not past 2000. Shown record 150 with recordnum 160 looks at 151 to 160.
    for (int r = n >= kFirstElementRecord ? n + 1 : kFirstElementRecord + 1; r <= last; ++r)
        if (lookAt(file, r, s.shown, tag, screen)) {
            s.found = true;
            break;
        }
    return s;
}

Step prevElement(const GraphicsFile& file, const Element& current, const QString& tag, int screen)
{
    Step s;
    s.shown = current;
    const int n = parsedRecord(current);
    int r = std::min(n > kFirstElementRecord ? n - 1 : kFirstElementRecord, kLastElementRecord);
    // Looks at no more than recordnum - 100 records and stops below 101. Shown record 150 with
    // recordnum 160 looks at 149 down to 101. With recordnum 100 or less nothing is looked at.
    for (int count = 0; count < file.recordnum - 100 && r >= kFirstElementRecord; ++count, --r)
        if (lookAt(file, r, s.shown, tag, screen)) {
            s.found = true;
            break;
        }
    return s;
}

std::optional<Element> firstElement(const GraphicsFile& file, const QString& tag, int screen)
{
    const int last = std::min(file.recordnum, kLastElementRecord);
    for (int r = kFirstElementRecord; r <= last; ++r) {
        const QString text = file.record(r);
        if (text.isEmpty())
            continue;
        Element e = splitElement(text);
        if (matches(e, tag, screen))
            return e;
    }
    return std::nullopt;
}

} // namespace tvx::screens
