#pragma once
// graphic ("Graphic View"): the job's graphic status screens. Each of up to
// 33 screens is a background picture with element boxes laid over it; the
// status window's refresh tick fills the boxes of the shown screen, board by
// board, and "Send To Controller" writes edited entries and logic variables
// back. Opened modeless from the "Graphic View" menu item.
//
// The graphics file, the element walks and the live side are plain code in
// graphics/; the status window is reached only through livedata::LiveData.

#include "common/window.h"
#include "screens/graphics/graphicsfile.h"
#include "screens/graphics/screensession.h"

#include <QString>
#include <array>
#include <map>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tvx {

class Graphic : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "graphic";
    Graphic();
    ~Graphic() override;

    // ---- public variables ----
    std::int16_t temp = 0;
    bool increcord = false;
    QString typedata;
    bool gflg = false;
    bool scontrol = false;
    bool dupflg = false;
    int& recordnum() { return file_.recordnum; }
    bool saveflg() const { return session_.saveflg; }
    int addresspos() const { return session_.addresspos; }
    int lvaddress() const { return session_.lvaddress; }

    screens::GraphicsFile& file() { return file_; }
    screens::ScreenSession& session() { return session_; }
    int shownscreen() const { return session_.shownscreen; }
    bool screenbuilt(int s) const { return s >= 0 && s <= 33 && screenbuilt_[static_cast<std::size_t>(s)]; }
    QString screenpicture(int s) const { return s >= 0 && s < screens::kScreens ? screenpicture_[static_cast<std::size_t>(s)] : QString(); }

    // ---- events ----
    void SSCommand1_Click(int index);
    void edit_Click();
    // The Send half of the Edit button, once the line is free.
    void sendFromEdit();
    void gpdone_Click();
    void mnubuttons_Click();
    void mnuexit_Click();
    void mnuprogmode_Click();
    void mnustatmode_Click();

    // ---- screens and elements ----
    void ldbuttontxt();
    void buildscreen(int snum);
    void makevisible(int vnum);
    // Creates the box of element record `record`; the name becomes the box
    // name; left and top come back adjusted. False when no box was made.
    bool makeailabel(int& left, int& top, int width, int height, QString& name, const QString& tag, int record);
    // Removes the box of element record `record` (varbox(0) is only hidden).
    void removeBox(int record);
    // Creates the element the editor defines in a new record and saves.
    bool generate(const screens::ElementEdit& edit);
    // Deletes an element: its box and its record.
    bool deleteElement(int record);
    // Element names are unique among the element records; sets dupflg.
    bool dupchk(const QString& name);

    // The main window's periodic refresh: while shown, the status window's
    // timer follows gflg; hidden together with the status window, unloads.
    void refreshStep();

    // ---- the status window's refresh tick ----
    void graphicenb();
    // The shown screen has an element of the current board of that type tag
    // and point number.
    bool shows(const QString& tag, int point) const;
    void loadf();
    void loadvalue();
    void rxdlogicdata();
    void qorrxdlogicdata();
    void gschedule(QStringList& times, QStringList& positions) const { session_.gschedule(times, positions); }

    // The box of element record `record` (nullptr when none).
    QLineEdit* box(int record) const;
    // The box of element record `record` when it is of `kind` (nullptr when
    // the record has no box, or a box of another kind).
    QLineEdit* box(int record, screens::BoxKind kind) const;
    QPushButton* selector(int index) const;

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void Form_Unload() override;
    void controlsReleased() override;

private:
    class Boxes;
    friend class Boxes;
    void openfile();
    bool loadPicture(const QString& path);
    void setMode(bool programming);
    void endSend();
    bool sendAll();
    // The link or the job changed: what the screen read and what was typed
    // over the old one goes nowhere.
    void linkOrJobChanged();
    // Another job (or none) is open: the editor and the window close.
    void closeForAnotherJob();

    screens::GraphicsFile file_;
    screens::ScreenSession session_{file_};
    std::array<bool, 34> screenbuilt_{};
    std::array<QString, 35> screenpicture_{};
    std::map<int, QLineEdit*> boxes_; // by record - 101

    QWidget* picture1_ = nullptr;
    QLabel* image1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    std::array<QPushButton*, 34> ssCommand1_{};
    QPushButton* edit_ = nullptr;
    QPushButton* gpdone_ = nullptr;
    std::array<QLabel*, 2> label5_{};
    QLineEdit* varbox0_ = nullptr;
    QAction* mnuprogmode_ = nullptr;
    QAction* mnustatmode_ = nullptr;
    bool sending_ = false; // the Edit button's send is writing to the boards
    bool sendWaiting_ = false; // the Edit button's send waits for the line
    // The link and the job the screen's values were read and typed over.
    // The board file is not part of it: the screens step through the boards
    // by opening their board files, and each element names its own board.
    QString readOver_;
    // The job whose graphics file the window shows.
    QString screensJob_;
};

Graphic& graphic();

} // namespace tvx
