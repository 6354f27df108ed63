/*
 * Lets the editor's current element be placed on the graphic window by mouse. attach() makes this
 * object the event filter of the picture and image widgets. eventFilter turns their press, move
 * and release into twips and sends them to the Image1_ and picture1_ handlers, which call pickUp,
 * move and drop. pickUp hides the element's box and keeps it in dragged_ while an outline follows
 * the pointer. drop clears that state, centres the box and writes the position into editor boxes 5
 * and 6.
 */
#include "screens/placement.h"

#include "common/dialogs.h"
#include "common/numtext.h"
#include "screens/graphic.h"
#include "screens/graphicedit.h"
#include "screens/graphics/editing.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace tvx {

using namespace screens;

namespace {

constexpr int kTwipsPerPixel = 15;

// True only while the graphic window is loaded and its programming-mode action exists and is
// checked; placeable() refuses every placement otherwise.
bool programming()
{
    Graphic& g = graphic();
    if (!g.isLoaded())
        return false;
    auto* a = g.form()->findChild<QAction*>(QStringLiteral("mnuprogmode"));
    return a && a->isChecked();
}

// The size of an element's box in twips: as its record gives it when the
// box was made from it, else from the box itself.
QSize twipSize(const QLineEdit* box, int record)
{
    // The record's width and height win when they still map to the box's pixel size, so no
    // rounding is lost. A record width of 1000 gives 1000/15 = 66 px, so a 66 px box keeps 1000
    // rather than 990, while a 70 px box gives 1050.
    const Element e = splitElement(graphic().file().record(record));
    const int w = static_cast<int>(roundEven(numval(e[8])));
    const int h = static_cast<int>(roundEven(numval(e[9])));
    const int bw = box->width() * kTwipsPerPixel, bh = box->height() * kTwipsPerPixel;
    return {std::max(1, w / kTwipsPerPixel) == box->width() ? w : bw,
            std::max(1, h / kTwipsPerPixel) == box->height() ? h : bh};
}

} // namespace

Placement& placement()
{
    // One instance for the program, built on first use.
    static Placement p;
    return p;
}

void Placement::attach()
{
    Graphic& g = graphic();
    if (!g.isLoaded())
        return;
    auto* picture = g.form()->findChild<QWidget*>(QStringLiteral("picture1"));
    auto* image = g.form()->findChild<QWidget*>(QStringLiteral("imagedat"));
    // Returning when both widgets are unchanged avoids a second outline frame over the same
    // picture.
    if (!picture || !image || (picture == picture_ && image == image_))
        return;
    picture_ = picture;
    image_ = image;
    for (QWidget* w : {picture, image}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // A drag from the previous load is forgotten. The new outline ignores the mouse, so presses
    // and releases still reach the layers below it.
    dragged_ = nullptr;
    outline_ = new QFrame(picture);
    outline_->setObjectName(QStringLiteral("dragoutline"));
    outline_->setFrameShape(QFrame::Box);
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_->hide();
}

bool Placement::placeable(bool image) const
{
    if (!programming())
        return false;
    GraphicEdit& ed = graphicedit();
    if (!ed.isLoaded())
        return false;
    const int entry = ed.typeIndex();
    // Types without a box kind are never placed, and kTypeQorLogic only from the image layer. An
    // empty first data box also refuses placement.
    if (entryBoxKind(entry) == BoxKind::None || (!image && entry == kTypeQorLogic))
        return false;
    return !ed.bdat(0)->text().isEmpty();
}

QLineEdit* Placement::editedBox() const
{
    GraphicEdit& ed = graphicedit();
    return graphic().box(ed.loadedRecord(), entryBoxKind(ed.typeIndex()));
}

namespace {

// The element has no box of the kind the type list names: it was not
// created yet, was deleted, is of another kind, or its screen is not shown.
void reportNoBox(bool withHint)
{
    if (withHint)
        Dialogs::message(QStringLiteral("No label Created Press Create Label Button"), MsgButtons::Ok,
                         MsgIcon::Critical);
    const int index = graphicedit().loadedRecord() - kFirstElementRecord;
    Dialogs::message(QStringLiteral("File Error  340  Control array element '") + QString::number(index) +
                         QStringLiteral("' doesn't exist"),
                     MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace

void Placement::pickUp(int x, int y, bool image)
{
    if (!placeable(image))
        return;
    QLineEdit* box = editedBox();
    if (!box) {
        // Only a press on the image adds the hint to create the label first.
        reportNoBox(image);
        return;
    }
    // The box stays hidden until the drop, and the press position reaches the editor at once.
    box->hide();
    box->move(x / kTwipsPerPixel, y / kTwipsPerPixel);
    dragged_ = box;
    GraphicEdit& ed = graphicedit();
    ed.setBox(5, QString::number(x));
    ed.setBox(6, QString::number(y));
    if (outline_) {
        outline_->setGeometry(box->geometry());
        outline_->raise();
        outline_->show();
    }
}

void Placement::move(int x, int y)
{
    Graphic& g = graphic();
    if (!g.isLoaded())
        return;
    if (auto* l = g.form()->findChild<QLabel*>(QStringLiteral("Label5(0)")))
        l->setText(QString::number(x));
    if (auto* l = g.form()->findChild<QLabel*>(QStringLiteral("Label5(1)")))
        l->setText(QString::number(y));
    if (dragged_ && outline_ && outline_->isVisible())
        outline_->move(x / kTwipsPerPixel - outline_->width() / 2, y / kTwipsPerPixel - outline_->height() / 2);
}

void Placement::drop(QLineEdit* source, int x, int y, bool image)
{
    // The drag is cleared before any check, so a refused drop still ends it.
    if (outline_)
        outline_->hide();
    dragged_ = nullptr;
    if (!source || (image && !graphic().scontrol) || !placeable(image))
        return;
    QLineEdit* box = editedBox();
    if (!box) {
        reportNoBox(false);
        return;
    }
    GraphicEdit& ed = graphicedit();
    const QSize size = twipSize(source, ed.loadedRecord());
    // Centres the box on the pointer: x = 3000 twips with a width of 1500 gives (3000 - 750) / 15
    // = 150 px.
    source->move(static_cast<int>((x - size.width() / 2.0) / kTwipsPerPixel),
                 static_cast<int>((y - size.height() / 2.0) / kTwipsPerPixel));
    ed.setBox(5, dropStart(x, size.width()));
    ed.setBox(6, dropStart(y, size.height()));
    box->show();
    // Only an image drop saves the editor's data at once.
    if (image)
        ed.saveall_Click();
}

namespace {

void showStep(const Step& s)
{
    GraphicEdit& ed = graphicedit();
    // found decides whether the editor's text boxes are enabled before the step's element is
    // loaded.
    if (s.found)
        ed.enbtext();
    else
        ed.disenbtext();
    ed.loadeditbox(s.shown);
}

} // namespace

void Placement::nextlab()
{
    GraphicEdit& ed = graphicedit();
    // Text is enabled first; showStep disables it again when the step found nothing.
    ed.enbtext();
    showStep(nextElement(graphic().file(), ed.shown(), graphic().typedata, ed.editscreen));
}

void Placement::prevlab()
{
    GraphicEdit& ed = graphicedit();
    ed.enbtext();
    showStep(prevElement(graphic().file(), ed.shown(), graphic().typedata, ed.editscreen));
}

bool Placement::eventFilter(QObject* watched, QEvent* event)
{
    const bool onImage = watched == image_;
    if (!onImage && watched != picture_)
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Both layers share the picture's coordinates (the image sits at its origin).
    QPoint p = me->position().toPoint();
    // Image events are mapped into picture coordinates, so both layers report the same twips.
    if (onImage && picture_)
        p = image_->mapTo(picture_, p);
    // Pixel (10, 4) gives (150, 60) twips.
    const int x = p.x() * kTwipsPerPixel, y = p.y() * kTwipsPerPixel;
    if (t == QEvent::MouseButtonPress) {
        if (onImage) {
            Image1_MouseDown(x, y);
            // The press is the image's: it must not reach the picture too.
            return true;
        }
        picture1_MouseDown(x, y);
    } else if (t == QEvent::MouseMove) {
        if (onImage)
            Image1_MouseMove(x, y);
        else
            picture1_MouseMove(x, y);
    } else if (dragged_) {
        // The drop goes to the layer under the pointer.
        const bool overImage = image_ && image_->geometry().contains(p);
        if (overImage)
            Image1_DragDrop(dragged_, x, y);
        else
            picture1_DragDrop(dragged_, x, y);
    }
    // Apart from the image's press, events go on to the widgets; a release with nothing dragged
    // does nothing.
    return false;
}

} // namespace tvx
