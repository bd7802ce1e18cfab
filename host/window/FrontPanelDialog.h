// FrontPanelDialog: the front-panel window. Screen snapshots arrive as
// queued copies; soft keys leave as posted key codes; it never waits on an
// instrument task.
#pragma once

#include "frontpanel/display/DisplayObserver.h"
#include "host/panel/FrontPanelModel.h"
#include "host/window/FrontPanelWindow.h"
#include "host/window/PanelWidgets.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

namespace window {

class FrontPanelDialog : public QWidget {
public:
    static constexpr int kTickMs = 1000;

    explicit FrontPanelDialog(WindowHooks& hooks, QWidget* parent = nullptr);
    ~FrontPanelDialog() override;

    // Cuts a snapshot into the fields (on the window's thread).
    void ShowScreen(const frontpanel::ScreenSnapshot& snapshot);
    // The one-second tick: lamps and blinking texts.
    void Tick();

    const host::FrontPanelModel& Model() const { return model_; }
    PanelText* ModeField() const { return mode_; }
    PanelText* MessageField() const { return message_; }
    // Controls of a concentration row: 0 label, 1 target, 2 actual, 3 unit.
    PanelText* RowField(int row, int control) const { return rows_[row][control]; }
    SoftKeyButton* Key(int key) const { return keys_[key]; }
    PanelLamp* Lamp(int lamp) const { return lamps_[lamp]; }
    PanelText* LampLabel(int lamp) const { return lampLabels_[lamp]; }
    QPushButton* SystemButton() const { return system_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Forwarder;

    void CreateFields();
    void CreateKeysAndLamps();
    void Apply();
    void ApplyRows();
    void ForEachText(const std::function<void(PanelText*)>& fn);
    void OpenTaskList();

    WindowHooks& hooks_;
    host::FrontPanelModel model_;
    QPixmap background_;
    PanelText* mode_ = nullptr;
    PanelText* message_ = nullptr;
    std::array<std::array<PanelText*, 4>, host::FrontPanelModel::kRows> rows_{};
    std::array<SoftKeyButton*, host::FrontPanelModel::kKeys> keys_{};
    std::array<PanelLamp*, host::FrontPanelModel::kLamps> lamps_{};
    std::array<PanelText*, host::FrontPanelModel::kLamps> lampLabels_{};
    QPushButton* system_ = nullptr;
    QTimer tick_;
    std::unique_ptr<Forwarder> forwarder_;
};

} // namespace window
