/*
 * Implements a search field that completes typed text from a sorted history list and shows a
 * pop-up list of matching entries. It holds an editable combo box (style 1) and a plain text box
 * (style 2), and only the field of the current style raises signals. Each field's text-changed
 * handler copies its text to the other field, so either one can be read or set. Text changes run
 * completion and refill the pop-up list, and a pick from the list stores the entry as the open
 * job's system name and emits Click. The busy_ and picked_ flags carry state between these nested
 * handler calls.
 */
#include "connection/autotype.h"

#include "app/openjob.h"
#include "common/listclick.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

namespace tvx {

namespace {
// The layout measures of the control are in twips; 15 twips make a pixel.
constexpr int kListOverlap = 1; // 10 twips: the pop-up list covers the field's bottom edge
constexpr int kListInset = 1;   // 20 twips: the pop-up list is a little narrower than the field
// Fixed pixel height of the pop-up list; while the list is shown, the widget's own height grows by
// this amount.
constexpr int kListHeight = 97;

// Used only for case-insensitive prefix tests, so that " Alpha " and "alpha" compare equal.
QString mustBeTrimmedLower(const QString& s)
{
    return s.trimmed().toLower();
}
} // namespace

AutoType::AutoType(QWidget* parent) : QWidget(parent)
{
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("combo1"));
    combo1_->setEditable(true);
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    // The control completes by its own rules, not by the combo box's.
    combo1_->setCompleter(nullptr);
    // The text box and the list both start hidden: setStyle(2) shows the text box, and ShowMatches
    // shows the list.
    txtTypeIn_ = new QLineEdit(this);
    txtTypeIn_->setObjectName(QStringLiteral("txtTypeIn"));
    txtTypeIn_->hide();
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->hide();
    list1_->setFixedHeight(kListHeight);

    // Each handler copies its text only when the other field differs, which ends the copying after
    // one round.
    connect(combo1_->lineEdit(), &QLineEdit::textChanged, this, [this] { combo1Changed(); });
    connect(txtTypeIn_, &QLineEdit::textChanged, this, [this] { txtTypeInChanged(); });
    connect(combo1_, &QComboBox::activated, this, [this] { combo1Activated(); });
    // A click, or a keyboard move in the list, picks.
    connectListClick(list1_, this, [this](int row) { pickRow(row); });
    // An editable combo box keeps the focus itself and hands keys and focus
    // changes on to its line edit directly, past any filter there: keys typed
    // by the user are watched on the combo box, those sent to the line edit
    // itself on the line edit.
    combo1_->installEventFilter(this);
    combo1_->lineEdit()->installEventFilter(this);
    txtTypeIn_->installEventFilter(this);
    list1_->installEventFilter(this);
    setFocusProxy(combo1_);
    // The widget is only as tall as the combo box until the list is shown below it.
    setFixedHeight(combo1_->sizeHint().height());
}

AutoType::~AutoType() = default;

QSize AutoType::sizeHint() const
{
    return {combo1_->sizeHint().width() + 60, height()};
}

// ---------------------------------------------------------------------------
// Settings

void AutoType::setStyle(int style)
{
    // A style other than 1 or 2 is stored but leaves the fields as they are; field() then gives
    // nullptr, so Text() is empty and the selection calls do nothing.
    style_ = style;
    if (style == 1) {
        combo1_->show();
        txtTypeIn_->hide();
        setFocusProxy(combo1_);
    } else if (style == 2) {
        combo1_->hide();
        txtTypeIn_->show();
        setFocusProxy(txtTypeIn_);
    }
}

void AutoType::setFieldsEnabled(bool on)
{
    enabled_ = on;
    combo1_->setEnabled(on);
    txtTypeIn_->setEnabled(on);
}

void AutoType::setToolTipText(const QString& text)
{
    toolTip_ = text;
    combo1_->setToolTip(text);
    txtTypeIn_->setToolTip(text);
}

QLineEdit* AutoType::field() const
{
    if (style_ == 1)
        return combo1_->lineEdit();
    if (style_ == 2)
        return txtTypeIn_;
    return nullptr;
}

QString AutoType::Text() const
{
    const QLineEdit* f = field();
    return f ? f->text() : QString();
}

void AutoType::setText(const QString& text)
{
    // Setting the text box fires txtTypeInChanged, which may complete the text and copies it to
    // combo1; combo1 is set directly only when that did not happen, so a completion made there is
    // kept.
    if (txtTypeIn_->text() != text)
        txtTypeIn_->setText(text);
    // The text box's change handling has passed its text on to combo1.
    QLineEdit* c = combo1_->lineEdit();
    if (c->text() != txtTypeIn_->text() && c->text() != text)
        c->setText(text);
}

// ---------------------------------------------------------------------------
// Methods

void AutoType::ListDown()
{
    if (style_ == 2)
        return;
    combo1_->setFocus();
    combo1_->showPopup();
}

void AutoType::ListUp()
{
    if (style_ == 2)
        return;
    combo1_->setFocus();
    combo1_->hidePopup();
}

void AutoType::SetFocus()
{
    if (QLineEdit* f = field())
        f->setFocus();
}

int AutoType::SelStart() const
{
    const QLineEdit* f = field();
    if (!f)
        return 0;
    // With no selection, the start is the cursor position.
    return f->hasSelectedText() ? f->selectionStart() : f->cursorPosition();
}

void AutoType::setSelStart(int start)
{
    if (QLineEdit* f = field())
        f->setCursorPosition(start);
}

int AutoType::SelLength() const
{
    const QLineEdit* f = field();
    return f ? int(f->selectedText().size()) : 0;
}

void AutoType::setSelLength(int length)
{
    if (QLineEdit* f = field()) {
        // The selection runs from the current start: with the cursor at 3, a length of 2 selects
        // characters 3 and 4.
        const int start = SelStart();
        f->setSelection(start, length);
    }
}

void AutoType::SetToList(const QStringList& entries)
{
    ClearHistory();
    for (const QString& e : entries)
        AddItem(e);
}

int AutoType::insertPosition(const QString& text) const
{
    // Sorted lists: alphabetical without regard to case, a new entry after
    // its equals.
    int i = 0;
    // Finds the first entry that sorts after the text: with history "apple", "Banana", the text
    // "banana" compares equal to "Banana" and goes at index 2.
    while (i < history_.size() && QString::compare(history_[i], text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

void AutoType::AddItem(const QString& text)
{
    // The list holds at most historySize_ - 1 entries; with a size of 10, the tenth entry is
    // refused.
    if (history_.size() >= historySize_ - 1)
        return;
    // An entry that already starts with the text blocks it: "ab" is not added while "abc" is
    // listed, but "abcd" is. With a non-empty history, an empty or blank text matches every entry
    // and is never added.
    if (findPrefix(text) >= 0)
        return;
    const int pos = insertPosition(text);
    history_.insert(pos, text);
    // Adding to the drop-down list must not touch the field's text (a combo
    // box makes its first item current when it gets one).
    QLineEdit* edit = combo1_->lineEdit();
    const QString keep = edit->text();
    const int selStart = edit->selectionStart();
    const int selLen = int(edit->selectedText().size());
    const int cursor = edit->cursorPosition();
    {
        const QSignalBlocker b1(combo1_);
        const QSignalBlocker b2(edit);
        // history_ and combo1's items are inserted at the same position, so an index means the
        // same entry in both.
        combo1_->insertItem(pos, text);
        if (combo1_->currentIndex() >= 0 && combo1_->currentText() != keep)
            combo1_->setCurrentIndex(-1);
        if (edit->text() != keep)
            edit->setText(keep);
        if (selLen > 0)
            edit->setSelection(selStart, selLen);
        else
            edit->setCursorPosition(cursor);
    }
}

void AutoType::RemoveItem(int index)
{
    // The index counts in history_, which matches combo1's item order.
    if (index < 0 || index >= history_.size())
        return;
    history_.removeAt(index);
    QLineEdit* edit = combo1_->lineEdit();
    const QString keep = edit->text();
    const QSignalBlocker b1(combo1_);
    const QSignalBlocker b2(edit);
    combo1_->removeItem(index);
    if (edit->text() != keep)
        edit->setText(keep);
}

void AutoType::ClearHistory()
{
    while (!history_.isEmpty())
        history_.removeAt(0);
    QLineEdit* edit = combo1_->lineEdit();
    const QString keep = edit->text();
    // The blockers stop combo1Changed from running while the removals change the current item and
    // the field's text.
    const QSignalBlocker b1(combo1_);
    const QSignalBlocker b2(edit);
    while (combo1_->count() > 0)
        combo1_->removeItem(0);
    if (edit->text() != keep)
        edit->setText(keep);
}

// ---------------------------------------------------------------------------
// Searching and completing

int AutoType::findPrefix(const QString& text) const
{
    // Both searches give the first match in sorted order, or -1.
    return caseSensitive_ ? FindPrefixCase(text) : FindPrefix(text);
}

int AutoType::FindPrefix(const QString& text) const
{
    // Trims and lowercases both sides, so a typed "al" finds "Alpha".
    const QString t = mustBeTrimmedLower(text);
    const qsizetype n = t.size();
    for (int i = 0; i < history_.size(); ++i)
        if (mustBeTrimmedLower(history_[i]).left(n) == t)
            return i;
    return -1;
}

int AutoType::FindPrefixCase(const QString& text) const
{
    const qsizetype n = text.size();
    for (int i = 0; i < history_.size(); ++i)
        if (history_[i].left(n) == text)
            return i;
    return -1;
}

void AutoType::CompleteText(QLineEdit* f)
{
    // Setting the text below fires the text-changed handlers again; busy_ stops them from
    // completing a second time. The key filter also sets busy_ for Delete and Backspace, so the
    // change from those keys completes nothing.
    if (busy_ || !f)
        return;
    busy_ = true;
    const QString s = f->text();
    const int b = int(s.size());
    if (!s.isEmpty()) {
        const int i = findPrefix(s);
        if (i >= 0) {
            // The entry's spelling replaces the typed text: in case-insensitive mode "al" becomes
            // "Alpha".
            const QString entry = history_[i];
            if (f->text() != entry)
                f->setText(entry);
            // The completed tail is selected: the next typed character
            // replaces it.
            f->setSelection(b, int(entry.size()) - b);
        }
    }
    busy_ = false;
}

QStringList AutoType::matches() const
{
    QStringList out;
    for (int i = 0; i < list1_->count(); ++i)
        out.append(list1_->item(i)->text());
    return out;
}

bool AutoType::matchesShown() const
{
    return !list1_->isHidden();
}

void AutoType::ShowMatches()
{
    list1_->hide();
    list1_->move(0, combo1_->height() - kListOverlap);
    // pickRow sets the flag before its text change reaches combo1; that change uses up the flag
    // here and leaves the list hidden instead of refilling it.
    if (picked_ == QLatin1String("True")) {
        picked_ = QStringLiteral("False");
        return;
    }
    list1_->clear();
    const QString t = combo1_->lineEdit()->text();
    for (const QString& e : history_) {
        // Case always counts here, whatever the CaseSensitive setting.
        if (t.size() > 1 && e.left(t.size()) == t) {
            list1_->addItem(e);
            list1_->show();
            list1_->raise();
            setFixedHeight(list1_->height() + combo1_->height());
            list1_->setFixedWidth(combo1_->width());
        }
    }
}

void AutoType::combo1Changed()
{
    // When completion sets combo1's text, this handler runs again nested inside it, with busy_
    // set, and rebuilds the list from the completed text.
    ShowMatches();
    if (!busy_)
        CompleteText(combo1_->lineEdit());
    const QString t = combo1_->lineEdit()->text();
    if (txtTypeIn_->text() != t)
        txtTypeIn_->setText(t);
    // Only the field of the current style raises Change, so a mirrored copy never raises it twice.
    if (style_ == 1)
        emit Change();
}

void AutoType::txtTypeInChanged()
{
    // This handler does not refill the pop-up list; only combo1's changes do.
    if (!busy_)
        CompleteText(txtTypeIn_);
    const QString t = txtTypeIn_->text();
    if (combo1_->lineEdit()->text() != t)
        combo1_->lineEdit()->setText(t);
    if (style_ == 2)
        emit Change();
}

void AutoType::combo1Activated()
{
    // A pick from combo1's own drop-down list. Only a whole entry counts as
    // a pick: Enter on a half-typed name raises nothing, so the host never
    // takes a partial name for a site.
    if (style_ != 1)
        return;
    if (history_.contains(combo1_->lineEdit()->text()))
        emit Click();
}

void AutoType::pick(int i)
{
    // Out-of-range indexes, including -1, do nothing.
    if (i >= 0 && i < list1_->count())
        pickRow(i);
}

void AutoType::pickRow(int row)
{
    const QListWidgetItem* it = list1_->item(row);
    if (!it)
        return;
    const QString entry = it->text();
    // Must be set before the text changes below, whose handlers run ShowMatches; otherwise the
    // list would reopen with the picked entry.
    picked_ = QStringLiteral("True");
    list1_->hide();
    if (txtTypeIn_->text() != entry)
        txtTypeIn_->setText(entry);
    // The list is hidden, so the widget shrinks back to the field's height.
    setFixedHeight(combo1_->height());
    list1_->setFixedWidth(combo1_->width());
    openjob().systemname = txtTypeIn_->text();
    emit Click();
}

// ---------------------------------------------------------------------------
// Size and focus

void AutoType::sizeRule()
{
    // Takes the combo box's hint height, so that layout does not depend on the current size, which
    // may include the list.
    const int h = combo1_->sizeHint().height();
    setFixedHeight(h + (list1_->isHidden() ? 0 : list1_->height()));
    combo1_->setGeometry(0, 0, width(), h);
    txtTypeIn_->setGeometry(0, 0, width(), h);
    list1_->setFixedWidth(std::max(0, combo1_->width() - kListInset));
    list1_->move(0, h - kListOverlap);
}

void AutoType::resizeEvent(QResizeEvent*)
{
    const int h = combo1_->sizeHint().height();
    combo1_->setGeometry(0, 0, width(), h);
    txtTypeIn_->setGeometry(0, 0, width(), h);
    // Before the first show the list is as wide as the field; once shown, it is one pixel
    // narrower.
    list1_->setFixedWidth(std::max(0, combo1_->width() - (firstShow_ ? 0 : kListInset)));
    list1_->move(0, h - kListOverlap);
}

void AutoType::showEvent(QShowEvent*)
{
    if (firstShow_) {
        firstShow_ = false;
        // At the first show the combo box has its real width, so the list is set to match it once.
        list1_->setFixedWidth(combo1_->width());
    }
}

void AutoType::focusLeft()
{
    // Runs from a zero timer after FocusOut, when the focus widget is the one receiving the focus;
    // a move to the list or the other field keeps the list up.
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return;
    list1_->hide();
    sizeRule();
}

bool AutoType::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* comboEdit = combo1_->lineEdit();
    const bool isCombo = watched == comboEdit || watched == combo1_;
    const bool isText = watched == txtTypeIn_;
    // Events from the hidden field of the other style are watched but raise no signals.
    const bool current = (isCombo && style_ == 1) || (isText && style_ == 2);

    if (watched == list1_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // With no current row, Enter picks the first entry.
                pickRow(list1_->currentRow() >= 0 ? list1_->currentRow() : 0);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            QTimer::singleShot(0, this, [this] { focusLeft(); });
        }
        return false;
    }
    if (!isCombo && !isText)
        return false;

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Deleting never triggers a completion.
        busy_ = k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace;
        bool eaten = false;
        if (isCombo && k->key() == Qt::Key_Down && !list1_->isHidden()) {
            list1_->setFocus();
            // The first entry takes the focus frame, not the pick: Enter
            // picks it, a move picks from the top.
            if (list1_->currentRow() < 0 && list1_->count() > 0)
                list1_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            eaten = true;
        }
        const int shift =
            int(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) >> 25;
        if (current)
            emit KeyDown(k->key(), shift);
        if (isCombo && k->key() == Qt::Key_Escape) {
            list1_->hide();
            sizeRule();
            // Escape belongs to the field: it never reaches the window.
            eaten = true;
        }
        const QString chars = k->text();
        if (!chars.isEmpty() && current)
            emit KeyPress(chars.at(0).unicode());
        return eaten;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        const int shift =
            int(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) >> 25;
        if (current)
            emit KeyUp(k->key(), shift);
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (current)
            emit DblClick();
        return false;
    case QEvent::FocusOut:
        // FocusOut from either field is handled like the list's, via the same zero timer.
        QTimer::singleShot(0, this, [this] { focusLeft(); });
        return false;
    default:
        return false;
    }
}

} // namespace tvx
