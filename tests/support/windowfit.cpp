#include "support/windowfit.h"

#include "common/statuspanel.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tvx::test::windowfit {

void useSmallScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TOLVANEX_SUPPORT_DIR "/screen-1366x768.json");
}

namespace {

// What a control shows of its text: the room it has and the room its text
// needs, both in the control's own coordinates.
struct TextRoom {
    QString text;
    QRect room;   // where the text may be drawn
    QSize needed; // what the whole text takes
    Qt::Alignment align = Qt::AlignCenter;
};

// The text of a button without its mnemonic marks, as drawn.
QSize mnemonicTextSize(const QFontMetrics& fm, const QString& text)
{
    return fm.size(Qt::TextShowMnemonic, text);
}

QStyleOptionButton buttonOption(const QAbstractButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (auto* p = qobject_cast<const QPushButton*>(b)) {
        if (p->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (p->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (p->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (p->menu())
            opt.features |= QStyleOptionButton::HasMenu;
    }
    return opt;
}

// The text room of a control, or nothing when it shows no text to judge.
std::optional<TextRoom> textRoom(QWidget* w)
{
    // The status bar's panels cut a long text with "..." on purpose and
    // offer it whole as their tool tip.
    if (qobject_cast<StatusPanel*>(w))
        return std::nullopt;
    const QFontMetrics fm = w->fontMetrics();
    TextRoom r;
    if (auto* t = qobject_cast<QToolButton*>(w)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly || t->text().trimmed().isEmpty())
            return std::nullopt;
        r.text = t->text();
        r.room = t->rect();
        r.needed = t->sizeHint();
        return r;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        r.text = b->text();
        if (r.text.trimmed().isEmpty())
            return std::nullopt;
        const QStyleOptionButton opt = buttonOption(b);
        r.needed = mnemonicTextSize(fm, r.text);
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(b)) {
            contents = QStyle::SE_CheckBoxContents;
            r.align = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (qobject_cast<QRadioButton*>(b)) {
            contents = QStyle::SE_RadioButtonContents;
            r.align = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (!b->icon().isNull()) {
            r.needed.rwidth() += b->iconSize().width() + 4;
            r.needed.setHeight(std::max(r.needed.height(), b->iconSize().height()));
        }
        r.room = b->style()->subElementRect(contents, &opt, b);
        return r;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        r.text = l->text();
        if (r.text.trimmed().isEmpty())
            return std::nullopt;
        const int m = l->margin();
        r.room = l->contentsRect().adjusted(m, m, -m, -m);
        r.align = l->alignment();
        const bool rich = l->textFormat() == Qt::RichText || l->textFormat() == Qt::MarkdownText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(r.text));
        if (!l->wordWrap()) {
            // The label's own wish is its whole text with its frame and margins.
            const QSize hint = l->sizeHint();
            r.needed = hint - (l->size() - r.room.size());
        } else if (rich) {
            r.needed = QSize(r.room.width(), l->heightForWidth(l->width()) - (l->height() - r.room.height()));
        } else {
            const QRect br = fm.boundingRect(QRect(0, 0, r.room.width(), 100000),
                                             int(Qt::TextWordWrap | Qt::TextExpandTabs), r.text);
            r.needed = br.size();
        }
        return r;
    }
    return std::nullopt;
}

// Relative luminance of a colour (sRGB).
double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far the text in an area stands out: the commonest colour is the
// background, the pixel most unlike it is the text.
double textContrast(const QImage& area)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) | 0xFF000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(background, it.key()));
    return best;
}

// The least contrast the style itself gives a text: that of its own
// disabled push button.
double styleDisabledContrast()
{
    static const double c = [] {
        QWidget top;
        auto* b = new QPushButton(QStringLiteral("Edit Program"), &top);
        b->setEnabled(false);
        b->adjustSize();
        top.resize(b->size());
        top.show();
        QCoreApplication::processEvents();
        const QImage shot = top.grab().toImage();
        const QStyleOptionButton opt = buttonOption(b);
        const QRect text = QStyle::alignedRect(b->layoutDirection(), Qt::AlignCenter,
                                               mnemonicTextSize(b->fontMetrics(), b->text()),
                                               b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b));
        return textContrast(shot.copy(text));
    }();
    return c;
}

QString describe(QWidget* w, const QString& text)
{
    QString s = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    return s + QStringLiteral(" \"") + QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')) + QLatin1Char('"');
}

QString sizeText(QSize s)
{
    return QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height());
}

// The controls of a window as shown now: texts cut by their own size or by
// a container, and texts too faint to read.
void lookAtControls(QWidget* window, const QImage& shot, const QString& where, QStringList& faults)
{
    const double faintest = styleDisabledContrast() * 0.9;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        const std::optional<TextRoom> r = textRoom(w);
        if (!r)
            continue;
        const QString what = where + QStringLiteral(": ") + describe(w, r->text);
        if (r->needed.width() > r->room.width() || r->needed.height() > r->room.height()) {
            faults << what + QStringLiteral(" needs ") + sizeText(r->needed) + QStringLiteral(", has ") +
                          sizeText(r->room.size());
            continue;
        }
        // The text's own rectangle must not be cut by a container (a
        // scrolled area's view cuts on purpose).
        QRect text = QStyle::alignedRect(w->layoutDirection(), r->align, r->needed, r->room) & w->rect();
        QWidget* child = w;
        QWidget* cutBy = nullptr;
        for (QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
            text.translate(child->pos());
            auto* scroll = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            if (scroll && scroll->viewport() == p)
                break;
            if (!p->rect().contains(text)) {
                cutBy = p;
                break;
            }
            if (p == window)
                break;
        }
        if (cutBy) {
            faults << what + QStringLiteral(" is cut by its container ") +
                          QString::fromLatin1(cutBy->metaObject()->className()) + QLatin1Char(' ') +
                          cutBy->objectName();
            continue;
        }
        const QRect inWindow(w->mapTo(window, QStyle::alignedRect(w->layoutDirection(), r->align, r->needed, r->room)
                                                   .topLeft()),
                             r->needed);
        const QImage area = shot.copy(inWindow & window->rect());
        const double c = textContrast(area);
        if (c < faintest)
            faults << what + QStringLiteral(" is hard to read: contrast ") + QString::number(c, 'f', 2) +
                          QStringLiteral(" against ") + QString::number(faintest, 'f', 2);
    }
}

QString shotFolder()
{
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("windowfit-shots"));
    QDir().mkpath(dir);
    return dir;
}

QString fileSafe(QString s)
{
    s.remove(QLatin1Char('&'));
    for (QChar& c : s)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return s;
}

// One state of the window: picture and controls.
void lookAt(QWidget* window, const QString& name, const QString& page, QStringList& faults)
{
    const QImage shot = window->grab().toImage();
    const QString file = page.isEmpty() ? name : name + QLatin1Char('-') + page;
    shot.save(QDir(shotFolder()).filePath(fileSafe(file) + QStringLiteral(".png")));
    lookAtControls(window, shot, page.isEmpty() ? name : name + QLatin1Char('/') + page, faults);
}

// The tab controls directly inside a page (not inside a nested tab control).
QList<QTabWidget*> tabsWithin(QWidget* page, QTabWidget* owner)
{
    QList<QTabWidget*> out;
    for (QTabWidget* t : page->findChildren<QTabWidget*>()) {
        QWidget* p = t->parentWidget();
        while (p && p != page && !qobject_cast<QTabWidget*>(p))
            p = p->parentWidget();
        if ((p == page || p == owner) && t->window() == page->window())
            out << t;
    }
    return out;
}

void walkTabs(QWidget* window, const QString& name, QTabWidget* tabs, const QString& prefix, QStringList& faults)
{
    const int start = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        const QString page = (prefix.isEmpty() ? QString() : prefix + QLatin1Char('-')) + tabs->tabText(i);
        if (i != start) {
            // Looked at at once, without running events: a window may turn
            // back to the page it wants when its values are next shown.
            tabs->setCurrentIndex(i);
            lookAt(window, name, page, faults);
        }
        for (QTabWidget* inner : tabsWithin(tabs->widget(i), tabs))
            walkTabs(window, name, inner, page, faults);
    }
    if (tabs->currentIndex() != start)
        tabs->setCurrentIndex(start);
}

} // namespace

QStringList inspect(QWidget* window, const QString& name)
{
    QStringList faults;
    // The style's own faintest text is measured first: the measure runs the
    // event loop, and a window changed between its picture and the look at
    // its controls (a status tick filling its values) would show texts
    // the picture does not have.
    styleDisabledContrast();
    // Values the window shows once its pending events have run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    const QRect area = window->screen() ? window->screen()->availableGeometry() : QRect();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        faults << name + QStringLiteral(": the window ") + sizeText(frame.size()) + QStringLiteral(" at ") +
                      QString::number(frame.x()) + QLatin1Char(',') + QString::number(frame.y()) +
                      QStringLiteral(" does not fit the screen's available area ") + sizeText(area.size());
    lookAt(window, name, {}, faults);
    for (QTabWidget* t : tabsWithin(window, nullptr))
        walkTabs(window, name, t, {}, faults);
    return faults;
}

} // namespace tvx::test::windowfit
