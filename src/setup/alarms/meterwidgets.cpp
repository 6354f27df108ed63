/*
 * Builds controls shared by the metering windows. indexedName forms array-style object names, and
 * meterChoice builds the meter option frame, filling the caller's 1-based option array and leaving
 * slot 0 untouched.
 */
#include "setup/alarms/meterwidgets.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx::alarms {

QString indexedName(const char* name, int i)
{
    // For example, ("editbox", 2) gives "editbox(2)".
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

QGroupBox* meterChoice(QWidget* parent, const QString& frameName, QRadioButton* (&options)[5],
                       std::function<void(int)> select)
{
    auto* frame = new QGroupBox(QStringLiteral("Meter in Process"), parent);
    frame->setObjectName(frameName);
    auto* v = new QVBoxLayout(frame);
    for (int m = 1; m <= 4; ++m) {
        auto* o = new QRadioButton(QStringLiteral("Meter ") + QString::number(m), frame);
        o->setObjectName(QStringLiteral("dmOption") + QString::number(m));
        o->setMinimumWidth(180);
        // toggled fires on both check and uncheck. Only the option turning on calls select, so a
        // change of meter runs select once.
        QObject::connect(o, &QRadioButton::toggled, frame, [select, m](bool on) {
            if (on)
                select(m);
        });
        v->addWidget(o);
        options[m] = o;
    }
    v->addStretch(1);
    return frame;
}

} // namespace tvx::alarms
