#pragma once
// The live side of the shown graphic screen, free of widgets: which boards
// the screen uses and the board stepping of the refresh tick, the copying of
// the status window's live data into the element boxes, the write-back of
// edited entries board by board, and the reads and writes of logic
// variables. The boxes are reached through BoxAccess (by element record
// number - 101), the status window through livedata::LiveData.

#include "app/livedata.h"
#include "screens/graphics/elements.h"
#include "screens/graphics/graphicsfile.h"

#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace tvx::screens {

class BoxAccess {
public:
    virtual ~BoxAccess() = default;
    // The box of element record index + 101, if it exists.
    virtual bool hasBox(int index) = 0;
    virtual QString text(int index) = 0;
    // Sets the text, and the back colour when the value gives one.
    virtual void show(int index, const Shown& value) = 0;
    // The user has changed the box since a read last showed a value in it.
    // An entry box that was not changed goes back to its board as the board
    // holds it, not as the box shows it.
    virtual bool typed(int index)
    {
        (void)index;
        return true;
    }
    // The box keeps what the user typed: a read now neither shows a value
    // in it nor takes it for a value read.
    virtual bool keeps(int index)
    {
        (void)index;
        return false;
    }
};

class ScreenSession {
public:
    explicit ScreenSession(const GraphicsFile& file) : file_(file) {}

    int shownscreen = 0;
    int addresspos = 0;
    bool saveflg = false;
    int lvaddress = 0;
    BoardTable boardused{};
    BoardTable setpointboards{};
    BoardTable scheduleboards{};
    BoardTable aosetpointboards{};
    QStringList schtimes = QStringList(24);
    QStringList schpositions = QStringList(224);
    // The logic-variable boxes typed into since their marks were cleared or
    // they were written: only these are sent.
    std::array<bool, 2001> varchanged{};

    // A screen was chosen: the write tables cleared, the boards it uses found.
    void choose(int screen);
    void clearwriteboards();
    void boardscan();
    void clrchanged() { varchanged.fill(false); }

    // The poll mask of the shown screen for the current board.
    int graphicenb(const QString& addressbox) const;
    // The shown screen has an element of that board of that type tag and
    // point number.
    bool shows(const QString& addressbox, QStringView tag, int point) const;
    // Steps to the next board of the screen (autonext); at the end of a scan
    // sets autocnt to 4 instead.
    void loadf(livedata::LiveData& live);
    // Copies the status window's values of the current board into the boxes.
    // lastExchangeFailed: the link's last exchange timed out.
    void loadvalue(livedata::LiveData& live, BoxAccess& boxes, const QString& addressbox,
                   bool lastExchangeFailed);
    // Writes the edited entries of every marked board, and of every board a
    // box was typed for, each after reading that board's own data set.
    // stop() is asked between boards. A board hasBoardFile() says the job
    // has no file of (none given: every board has one) is passed over:
    // nothing is read from or written to it, and what was typed for it is
    // in `passedOver`, failing nothing. True only when every other write
    // succeeded and every other typed value went; what did not is in
    // `unsent`.
    bool savevalue(livedata::LiveData& live, BoxAccess& boxes, const std::function<void(int)>& setAddress,
                   const std::function<bool()>& stop, const std::function<bool(int)>& hasBoardFile = {});

    // Typed values the last Send did not write, by board and set, and why
    // (savevalue starts them anew, the logic-variable writes add theirs).
    struct Unsent {
        enum Why { NotRead, NotANumber, Stopped, NotWritten };
        int board = 0;
        QString set;          // "Setpoints", "Analog Output Setpoints", "Lighting Schedules", "Logic Variables"
        Why why = NotRead;
        QStringList values;   // "Heat = 72.0"
    };
    std::vector<Unsent> unsent;
    // What the user is told of them (empty when every typed value went).
    static QString unsentText(const std::vector<Unsent>& unsent, const QString& press);
    // Typed values of boards the job has no board file of, which the last
    // Send passed over (why: NotRead), and what the user is told of them.
    std::vector<Unsent> passedOver;
    static QString passedOverText(const std::vector<Unsent>& passedOver);
    void gschedule(QStringList& times, QStringList& positions) const;

    // Logic variables of the shown screen.
    void rxdlogicdata(livedata::LiveData& live, BoxAccess& boxes);
    void qorrxdlogicdata(livedata::LiveData& live, BoxAccess& boxes);
    bool txdlogicdata(livedata::LiveData& live, BoxAccess& boxes);
    // Each typed box goes to its own board, whichever board is current.
    bool qortxdlogicdata(livedata::LiveData& live, BoxAccess& boxes);
    // Notes in `unsent` the logic-variable boxes typed in that still wait
    // for their write (not attempted, or failed).
    void noteUnsentVariables(BoxAccess& boxes);

private:
    void noteUnsent(int board, const QString& set, Unsent::Why why, const QString& value);
    // Reads the logic variable of every box of that tag on the shown screen
    // with the status window's procedure, and shows what shown() makes of it.
    void readLogicBoxes(livedata::LiveData& live, BoxAccess& boxes, QStringView tag, const QString& procedure,
                        const std::function<Shown(const QString&, const Element&)>& shown);
    const GraphicsFile& file_;
};

} // namespace tvx::screens
