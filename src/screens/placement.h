#pragma once
// Placing the element the editor shows by mouse on the graphic window: a
// press on the screen picks its box up at the pointer, dragging shows the
// box's outline, and the release drops the box centred on that point and
// copies the new position into the editor. Two layers take the mouse: the
// background image, and the bare picture around it. The pointer position is
// shown in twips in the window's two coordinate labels.
//
// Positions are in twips of the picture (15 to a pixel).

#include <QObject>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>

class QWidget;

namespace tvx {

class Placement : public QObject {
    Q_OBJECT
public:
    // Watches the mouse on the graphic window's picture (again after the
    // window was loaded anew); nothing when it is not loaded.
    void attach();

    void Image1_MouseDown(int x, int y) { pickUp(x, y, true); }
    void Image1_MouseMove(int x, int y) { move(x, y); }
    void Image1_DragDrop(QLineEdit* source, int x, int y) { drop(source, x, y, true); }
    void picture1_MouseDown(int x, int y) { pickUp(x, y, false); }
    void picture1_MouseMove(int x, int y) { move(x, y); }
    void picture1_DragDrop(QLineEdit* source, int x, int y) { drop(source, x, y, false); }

    // Stepping through the chosen screen's elements of the chosen type.
    void nextlab();
    void prevlab();

    // The box being dragged (nullptr when none).
    QLineEdit* dragged() const { return dragged_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pickUp(int x, int y, bool image);
    void move(int x, int y);
    void drop(QLineEdit* source, int x, int y, bool image);
    // Whether the element the editor shows may be placed on this layer.
    bool placeable(bool image) const;
    // The box of the element the editor shows, found by the kind the type
    // list names (nullptr when it has none of that kind).
    QLineEdit* editedBox() const;

    QPointer<QWidget> picture_;
    QPointer<QWidget> image_;
    QPointer<QLineEdit> dragged_;
    QPointer<QFrame> outline_;
};

Placement& placement();

} // namespace tvx
