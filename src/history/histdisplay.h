#pragma once
// histdisplay ("Display History Data"): retrieves one day of logged history
// from the current board and charts it by quarter hour: the eight
// temperature inputs, or on the other tabs the kWh, kW and kW-peak meters.
//
// The window is thin: the request and its block transfer are the history
// retrieval's (tvx::history::Retrieval), the chart data are
// tvx::history::HdGrid. Control arrays are named with their index in
// parentheses ("Check1(3)").
#include "common/window.h"
#include "history/formlink.h"
#include "history/hdgrid.h"
#include "history/retrieval.h"

#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabBar;

class QChartView;

namespace tvx {

class Histdisplay : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "histdisplay";
    Histdisplay();
    ~Histdisplay() override;

    // The chart kind (history::ChartKind): 4 temperatures, 1 kWh, 2 kW, 3 kW peak.
    int hdmode = 4;
    // The request texts: 1 the parameter, 2-5 start month, start day, end
    // month, end day.
    std::array<QString, 6> hutext;

    // ---- procedures and handlers ----
    void uploaddata();
    void clrall();
    void strtup();
    void hdchart();
    void gethistory_Click();
    void hdexit_Click();
    void TabStrip1_Click(); // by the tab selected
    void Check1_Click(int index);
    void ctype_Click(int index);
    // A data point chosen on the chart: series 1-8 and row 0-95; with the
    // row's time of day after the value when `withLabel` is set.
    void pointChosen(int series, int row, bool withLabel = true);

    // ---- controls ----
    QDateEdit* DTPicker1();
    QPushButton* gethistory();
    QPushButton* hdexit();
    QTabBar* TabStrip1();
    QCheckBox* Check1(int index);
    QRadioButton* ctype(int index);
    QChartView* MSChart1();
    QLabel* current();
    QLabel* uploadstatus();
    QLabel* hublock();
    QLabel* hutbtout();
    QLabel* tstat();

    // The grid last handed to the chart, and the values behind each kind.
    const history::HdGrid& grid() const { return grid_; }
    const history::DayValues& values(history::ChartKind kind) const;
    bool running() const { return running_; }

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    class View;
    history::DayValues& valuesOf(history::ChartKind kind);
    bool item(int cmd, int p, const QString& status, int meter);
    void setChart();
    void setBox(int index, bool enabled, const QString& caption, const QString& tip);

    struct Ui;
    Ui* ui_ = nullptr;
    std::unique_ptr<View> view_;
    history::FormLink link_;
    std::unique_ptr<history::Retrieval> run_;
    std::array<history::DayValues, 4> values_; // by chart kind 1-4
    history::ChartKind decoding_ = history::ChartKind::Temperatures;
    int decodingMeter_ = 0;
    bool checking_ = false;
    int lastRow_ = 95;
    bool bars_ = false;
    bool running_ = false;
    history::HdGrid grid_;
};

Histdisplay& histdisplay();

namespace history {
void registerHistdisplay();
} // namespace history

} // namespace tvx
