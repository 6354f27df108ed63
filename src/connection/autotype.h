#pragma once
// AutoType: a one-line entry field that completes what the user types from
// a history list, and shows the history entries that begin with the typed
// text in a pop-up list under the field.
//
// The control has two fields: combo1, a drop-down combo box (Style 1, the
// one the connection window uses) and txtTypeIn, a plain text box (Style 2).
// The history and combo1's list always hold the same entries, sorted
// alphabetically without regard to case, so an index means the same entry
// in both. A pick from the pop-up list also becomes the job's site name
// (openjob.systemname).
//
// Completion: when the field's text changes (typed or set by program) and
// the control is not busy, the first history entry that begins with the
// text replaces it, with the completed tail selected so that the next typed
// character replaces it. Backspace and Delete make the control busy until
// the next other key, so deleting never brings a completion back.

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tvx {

class AutoType : public QWidget {
    Q_OBJECT
public:
    explicit AutoType(QWidget* parent = nullptr);
    ~AutoType() override;

    // ---- settings ----
    int Style() const { return style_; }
    void setStyle(int style); // 1: combo1, 2: txtTypeIn; other values change nothing
    int HistorySize() const { return historySize_; }
    void setHistorySize(int size) { historySize_ = size; } // holds at most size - 1 entries
    bool CaseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool on) { caseSensitive_ = on; }
    bool Enabled() const { return enabled_; }
    void setFieldsEnabled(bool on); // both fields
    QString ToolTipText() const { return toolTip_; }
    void setToolTipText(const QString& text); // both fields

    // The shown field's text (empty for a style other than 1 or 2). Setting
    // it sets both fields and runs their change handling as typing does.
    QString Text() const;
    void setText(const QString& text);

    // ---- methods ----
    void ListDown(); // opens combo1's drop-down list (Style 1)
    void ListUp();   // closes it
    void SetFocus();
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    void SetToList(const QStringList& entries); // ClearHistory, then AddItem each
    // Adds the text unless the history is full or an entry already begins
    // with it (by the CaseSensitive rule). An empty text is taken only into
    // an empty history.
    void AddItem(const QString& text);
    void RemoveItem(int index);
    void ClearHistory();
    int ListCount() const { return int(history_.size()); }

    // ---- for the host and tests ----
    const QStringList& history() const { return history_; }
    QComboBox* combo1() const { return combo1_; }
    QLineEdit* txtTypeIn() const { return txtTypeIn_; }
    QListWidget* List1() const { return list1_; }
    // The pop-up list's entries and whether it shows.
    QStringList matches() const;
    bool matchesShown() const;
    // Picks entry i of the pop-up list, as a click on it does.
    void pick(int i);

    // Search of the CaseSensitive rule: the index of the first history
    // entry that begins with the text, or -1.
    int findPrefix(const QString& text) const;

    QSize sizeHint() const override;

signals:
    void Change();
    void Click();
    void DblClick();
    void KeyDown(int key, int shift);
    void KeyPress(int character);
    void KeyUp(int key, int shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int FindPrefix(const QString& text) const;     // without case, trimmed
    int FindPrefixCase(const QString& text) const; // exact
    void CompleteText(QLineEdit* field);
    void ShowMatches();
    void combo1Changed();
    void txtTypeInChanged();
    void combo1Activated();
    void sizeRule();
    void pickRow(int row);
    void focusLeft();
    QLineEdit* field() const; // the field of the current style, or nullptr
    int insertPosition(const QString& text) const;

    QComboBox* combo1_ = nullptr;
    QLineEdit* txtTypeIn_ = nullptr;
    QListWidget* list1_ = nullptr;
    QStringList history_; // lstHistory

    int style_ = 1;
    int historySize_ = 20;
    bool caseSensitive_ = true;
    bool enabled_ = true;
    QString toolTip_;

    bool busy_ = false;
    QString picked_; // "True", "False" or unset
    bool firstShow_ = true;
};

} // namespace tvx
