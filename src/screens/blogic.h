#pragma once
// blogic ("Zentrova Logic"): the place for a board's logic program and
// global data. It starts a text editor for the program file, compiles
// program and global-data files into board memory, clears both memory
// areas, reads both back as text and prints what its program-text box
// shows. Every board operation goes to the board the link currently
// addresses. Opened modeless with Alt+L (level 4 when passwords are on);
// the main window's periodic refresh pauses while it is open.
//
// The work behind the buttons is logic::LogicSession; its state outlives
// the window's controls.

#include "common/window.h"
#include "link/frame.h"
#include "screens/logic/logicsession.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tvx {

class Blogic : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "blogic";
    Blogic();
    ~Blogic() override;

    // ---- events ----
    void notep_Click();
    void view_logic_Click();
    void clrprogram_Click();
    void compile_Click();
    void clrglobal_Click();
    void view_global_Click();
    void compileglobal_Click();
    void pdata_Click();
    void exitall_Click() { unload(UnloadMode::Code); }

    QPlainTextEdit* currentline();
    QPlainTextEdit* compiledat();
    QCheckBox* bmode();
    QCheckBox* gmode();

    // The text editor: the program named by the setting TOLVANEX_EDITOR
    // (a program and its arguments, split without a shell), else the first
    // of the usual editors found on the path.
    static QStringList editorCommand();
    // What the user is told when the editor tried (empty: none found) did
    // not start: its name and the setting that chooses another.
    static QString editorFailure(const QStringList& tried);
    // Prints a text on the default printer; false when no printer took it.
    // Tests put their own in place.
    static std::function<bool(const QString& text)>& printer();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    // Runs one of the operations behind the buttons; refused while one runs.
    void operation(const std::function<void()>& run);
    // Compile Program and Compile Global: the file chosen, then compiled
    // into the area the mode box picks.
    void compileFile(QCheckBox* mode, void (logic::LogicSession::*compile)(const QString&, bool));
    logic::ExchangeResult exchange(int cmd, const std::vector<std::uint8_t>& data, int reccount);
    void showTexts();
    void showMessage(const QString& text, bool critical);
    QString chooseFile();

    struct Ui;
    Ui* ui_ = nullptr;
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
    logic::LogicSession session_;
    bool running_ = false; // an operation exchanges with the board
};

inline Blogic& blogic()
{
    return win<Blogic>();
}

} // namespace tvx
