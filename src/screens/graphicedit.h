#pragma once
// graphicedit ("Graphics Edit Box"): where the operator designs the graphic
// screens: the caption and picture of each selector button, the two box
// adjustment factors, and the elements of each screen (type, name, board,
// point, position, size, number format). Modeless, opened from the graphic
// window's "Edit Graphics" menu in Programming Mode. It holds no data of its
// own: every action works on the graphic window's graphics file and boxes.

#include "common/window.h"
#include "screens/graphics/editing.h"

#include <QString>
#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tvx {

class GraphicEdit : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "graphicedit";
    GraphicEdit();
    ~GraphicEdit() override;

    // The screen chosen in the button list.
    int editscreen = 0;

    // ---- procedures the graphic window calls ----
    void enbtext();
    void disenbtext();

    // ---- events ----
    void labeltype_Click();
    void buttondat_Click(int index);
    void addnew_Click();
    void aigenerate_Click();
    void deletelabel_Click();
    void defaultbut_Click();
    void nextlabel_Click();
    void prevlabel_Click();
    void saveall_Click();
    void browsebut_Click();
    void Close_Click() { unload(UnloadMode::Code); }

    // Stores the element the editor shows (or appends it after "Add New")
    // and rewrites the graphics file; false (with its message shown) when
    // the save failed.
    bool gdbsave();
    // Shows an element in the element boxes; its record number is the one
    // later saves go to.
    void loadeditbox(const screens::Element& e);
    // The record of the element shown (0: none).
    int loadedRecord() const { return loaded_; }
    // The element shown, as last loaded (for stepping).
    const screens::Element& shown() const { return shown_; }

    QLineEdit* bdat(int i);
    QComboBox* labeltype();
    QComboBox* digit();
    int typeIndex();
    void setBox(int i, const QString& text);

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    void fillButtonList();
    void setEntryControls(bool on);
    screens::ElementEdit currentEdit();

    screens::Element shown_;
    int loaded_ = 0;
    bool loading_ = false;

    QComboBox* labeltype_ = nullptr;
    QComboBox* digit_ = nullptr;
    QListWidget* buttondat_ = nullptr;
    std::array<QFrame*, 2> tabinfo_{};
    std::array<QLineEdit*, 10> bdat_{};
    QLineEdit* xadj_ = nullptr;
    QLineEdit* yadj_ = nullptr;
    QLabel* pointPrompt_ = nullptr;
    QLabel* scheduleLabel_ = nullptr;
    QLabel* rpos_ = nullptr;
    QPushButton* addnew_ = nullptr;
    QPushButton* deletelabel_ = nullptr;
    QPushButton* aigenerate_ = nullptr;
    QPushButton* saveall_ = nullptr;
    QPushButton* browsebut_ = nullptr;
};

GraphicEdit& graphicedit();

} // namespace tvx
