#pragma once
// assignpoint ("Input / Output Titles"): the installer's names of the 24
// points of a main board. The titles themselves are public variables (see
// titles.h) that nearly every window uses as labels; this window shows them
// in 24 boxes of at most 24 characters, and sends them to and reads them from
// a board of firmware 17 or more as eight blocks of three 25-character fields
// (commands 86 and 87).
//
// It follows the data-set window life cycle with these departures: no data
// set of its own and no hidden list (the board file takes the titles as
// global records whenever it is written), no read button, no input check;
// the Send press writes the board file and sends every loaded window; the
// close never asks to save and is refused while the refresh runs.

#include "app/datasetpattern.h"

#include <QStringList>

class QGroupBox;
class QLineEdit;

namespace tvx {

class AssignPoint : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "assignpoint";
    AssignPoint();
    ~AssignPoint() override;

    // ---- public procedures ----
    // Fills every empty title with its default, then shows the 24 titles in
    // their boxes (which keep the first 24 characters, and so the titles).
    void padisplay();
    // Writes the titles to the current board as blocks 1-8. A zone box gets
    // nothing; below firmware 17 the status line reads "Upgrade Firmware ".
    // The send fails (Form6's outcome and commfailflg) when any block failed.
    void sendpa();
    // Reads blocks 1-8 into the titles; an unanswered block keeps its three
    // titles, and the read then counts as failed. Once the user has pressed
    // Edit or Send, or closes the window, the read shows nothing more.
    void readpa();
    // One block, by blocknum: sends it from padat / reads it into padat
    // (true when answered and taken).
    void paload();
    bool pareceive();
    // Stores a title into padat from position on, padded to 25 characters,
    // and advances the position past them.
    void blockloop(const QString& title, int& position);
    // The 25 characters of padat from position on; advances it by 25.
    QString blockdisplayloop(int& position) const;
    void palock();
    void paunlock();

    int blocknum = 0;
    // One title block, positions 1-75, each a character code as decimal text.
    QStringList padat = QStringList(76);

    // The box of title i (1-24): outp1..8, inpt1..8, dipt1..4, aopt1..4.
    QLineEdit* box(int index);
    static QString boxName(int index);

protected:
    QString caption() const override { return QStringLiteral("Input / Output Titles"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    void showData() override { padisplay(); }
    void Form_Load() override;
    void secondEditPress() override;
    bool closeStep() override;
    void releaseControls() override;
    // The 24 titles are the window's values: unread until the board
    // answers them or the user changes them; the read is readpa.
    void receiveDataSet() override { readpa(); }
    QStringList besideValues() const override;
    void setBesideValues(const QStringList& values) override;
    QString besideName(int i) const override;
    // Title by title: one the board file held as saved when it was opened,
    // or that the user typed, is not read first (titles::saved, typed);
    // the rest comes from the program's defaults or the board file's
    // blanks until the board answers it.
    bool besideSaved() const override { return false; }
    bool besideKnown(int i) const override;
    command::UnreadFrom besideFrom(int i) const override;
    // The titles are global records: the Send writes the board file.
    bool storeAfterReadFirst() override;

private:
    void blockfill(int block);
    void blockdisplay();
    void boxChanged(int index);

    QLineEdit* boxes_[25] = {};
};

inline AssignPoint& assignpoint()
{
    return win<AssignPoint>();
}

// Registers the titles window with the job store and its opener.
void registerAssignPoint();

} // namespace tvx
