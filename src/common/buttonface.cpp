#include "common/buttonface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>

namespace tvx {

namespace {

const char* const kFace = "tvxButtonFace";

// The application's style, but a button with a face colour is drawn with
// the same palette for the same colour every time.
class FaceStyle : public QProxyStyle {
public:
    explicit FaceStyle(QStyle* base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The whole button: its bevel and label are drawn from this option.
        if (element == CE_PushButton) {
            if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                if (const std::optional<QRgb> rgb = faceOf(widget)) {
                    QStyleOptionButton coloured(*b);
                    coloured.palette = palette(b->palette, *rgb);
                    QProxyStyle::drawControl(element, &coloured, painter, widget);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static std::optional<QRgb> faceOf(const QWidget* w)
    {
        const QVariant v = w ? w->property(kFace) : QVariant();
        if (!v.isValid())
            return std::nullopt;
        return static_cast<QRgb>(v.toUInt());
    }

    // The button's own palette with the face colour, made once for each
    // palette and colour.
    QPalette palette(const QPalette& base, QRgb rgb) const
    {
        const Key key{base.cacheKey(), rgb};
        auto it = palettes_.constFind(key);
        if (it != palettes_.constEnd())
            return *it;
        // Only a change of the application's palette brings new bases: the
        // old ones are of no more use.
        if (palettes_.size() >= 64)
            palettes_.clear();
        QPalette p = base;
        const QColor face = QColor::fromRgb(rgb);
        p.setColor(QPalette::Button, face);
        p.setColor(QPalette::Window, face);
        return *palettes_.insert(key, p);
    }

    struct Key {
        qint64 palette;
        QRgb rgb;
        bool operator==(const Key& o) const { return palette == o.palette && rgb == o.rgb; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.palette, k.rgb); }
    mutable QHash<Key, QPalette> palettes_;
};

FaceStyle* faceStyle()
{
    static QPointer<FaceStyle> style;
    if (!style) {
        // A style of its own for the proxy to own: the application keeps its.
        QStyle* app = QApplication::style();
        QStyle* base = QStyleFactory::create(app->name());
        style = new FaceStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")));
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void setButtonFace(QAbstractButton* button, std::optional<QColor> colour)
{
    if (!button)
        return;
    const QVariant want = colour ? QVariant(uint(colour->rgb())) : QVariant();
    if (button->property(kFace) == want)
        return;
    button->setProperty(kFace, want);
    // A button with a style of its own keeps it.
    if (colour && !button->testAttribute(Qt::WA_SetStyle))
        button->setStyle(faceStyle());
    button->update();
}

std::optional<QColor> buttonFace(const QAbstractButton* button)
{
    const QVariant v = button ? button->property(kFace) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return QColor::fromRgb(static_cast<QRgb>(v.toUInt()));
}

} // namespace tvx
