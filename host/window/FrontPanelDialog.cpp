/*
 * Builds the window's controls and keeps them in step with model_. Snapshots and timer ticks both
 * change the model first, and Apply then copies its whole state into the controls. The model and
 * controls are touched only on the window's thread; the display's writer reaches them through
 * Forwarder. Key presses go the other way, straight to the key hook without passing through the
 * model.
 */
#include "host/window/FrontPanelDialog.h"

#include "frontpanel/keyboard/KeyMessages.h"
#include "host/window/TaskListDialog.h"

#include <QPainter>

namespace window {

namespace {

// Row positions are in dialog units and pass through FromDialogUnits; the lamp points below are
// used directly as widget coordinates.
constexpr int kRowY[host::FrontPanelModel::kRows] = {35, 64, 116, 146};
constexpr QPoint kLampAt[host::FrontPanelModel::kLamps] = {{19, 39}, {19, 75}, {19, 111}};
constexpr QPoint kLampLabelAt[host::FrontPanelModel::kLamps] = {{54, 37}, {54, 73}, {54, 109}};

struct RowControl {
    int x;
    int width;
    Qt::Alignment alignment;
};
// Label, target, actual and unit.
const RowControl kRowControls[4] = {{199, 59, Qt::AlignLeft},
                                    {267, 87, Qt::AlignRight},
                                    {363, 87, Qt::AlignRight},
                                    {460, 55, Qt::AlignLeft}};

} // namespace

// Runs on the writing task: copies go to the window's thread by a queued
// call, which Qt drops if the window is gone by then.
class FrontPanelDialog::Forwarder : public frontpanel::DisplayObserver {
public:
    explicit Forwarder(FrontPanelDialog* dialog) : dialog_(dialog) {}
    void ScreenChanged(const frontpanel::ScreenSnapshot& snapshot) override {
        // The lambda holds the window pointer and its own copy of the snapshot, so when it runs
        // later it needs neither this forwarder nor the caller's reference.
        FrontPanelDialog* dialog = dialog_;
        QMetaObject::invokeMethod(
            dialog, [dialog, snapshot] { dialog->ShowScreen(snapshot); }, Qt::QueuedConnection);
    }

private:
    FrontPanelDialog* dialog_;
};

FrontPanelDialog::FrontPanelDialog(WindowHooks& hooks, QWidget* parent)
    : QWidget(parent), hooks_(hooks) {
    setWindowTitle("N480 Calibrator");
    setFixedSize(800, 480);
    background_ = ComposeBackground(QString::fromStdString(hooks_.pictureDir));
    CreateFields();
    CreateKeysAndLamps();
    // Apply uses every control, so it must come after both Create calls; it shows the empty model
    // until a screen arrives.
    Apply();
    connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
    tick_.start(kTickMs);
    if (hooks_.display != nullptr) {
        forwarder_ = std::make_unique<Forwarder>(this);
        // The observer goes in before the snapshot is read, so a change between the two calls
        // still arrives as a queued update.
        hooks_.display->SetObserver(forwarder_.get());
        ShowScreen(hooks_.display->Snapshot()); // the screen as it stands
    }
}

// The observer is removed in the body, while forwarder_ still exists; members are destroyed only
// afterwards.
FrontPanelDialog::~FrontPanelDialog() {
    // Once this returns no writer can post to the window any more.
    if (hooks_.display != nullptr) hooks_.display->SetObserver(nullptr);
}

void FrontPanelDialog::ShowScreen(const frontpanel::ScreenSnapshot& snapshot) {
    model_.ShowScreen(snapshot.characters, snapshot.codes);
    Apply();
}

void FrontPanelDialog::Tick() {
    host::LampRecord records[host::FrontPanelModel::kLamps];
    // Without a lamp hook the count is 0: the lamps keep their state, but the blink phase still
    // advances.
    const int count = hooks_.lamps ? hooks_.lamps(records, host::FrontPanelModel::kLamps) : 0;
    model_.Tick(records, count);
    Apply();
}

void FrontPanelDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
}

// The controls are children of this window, so Qt deletes them with it; the member pointers do not
// own them.
void FrontPanelDialog::CreateFields() {
    mode_ = new PanelText(this, Qt::AlignHCenter, PanelFont(600, 40));
    mode_->setGeometry(FromDialogUnits(12, 163, 158, 25));
    message_ = new PanelText(this, Qt::AlignHCenter, PanelFont(600, 38));
    message_->setGeometry(FromDialogUnits(12, 213, 509, 25));
    for (int r = 0; r < host::FrontPanelModel::kRows; ++r) {
        for (int c = 0; c < 4; ++c) {
            const RowControl& rc = kRowControls[c];
            auto* text = new PanelText(this, rc.alignment, PanelFont(700, 38));
            text->setGeometry(FromDialogUnits(rc.x, kRowY[r], rc.width, 24));
            rows_[r][c] = text;
        }
    }
}

void FrontPanelDialog::CreateKeysAndLamps() {
    for (int k = 0; k < host::FrontPanelModel::kKeys; ++k) {
        auto* key = new SoftKeyButton(this, k);
        // A step of 65 with a width of 62 leaves a gap of 3 units: key 0 starts at 8, key 7 at
        // 463.
        key->setGeometry(FromDialogUnits(8 + 65 * k, 253, 62, 33));
        // The code is worked out here and captured by value, because k is gone by the time of a
        // click.
        const auto code = static_cast<uint16_t>(frontpanel::keyboard::kKeyMessage | k);
        connect(key, &QPushButton::clicked, this, [this, code] {
            if (hooks_.keySink) hooks_.keySink(code);
        });
        keys_[k] = key;
    }
    for (int i = 0; i < host::FrontPanelModel::kLamps; ++i) {
        lamps_[i] = new PanelLamp(this, model_.LampType(i));
        lamps_[i]->move(kLampAt[i]);
        lampLabels_[i] = new PanelText(this, Qt::AlignLeft, PanelFont(600, 24));
        lampLabels_[i]->setGeometry(QRect(kLampLabelAt[i], QSize(150, 21)));
    }
    system_ = new QPushButton("System", this);
    system_->setFocusPolicy(Qt::NoFocus);
    // Shortened so that it stays clear of the logo below it.
    system_->setGeometry(FromDialogUnits(59, 79, 71, 28).adjusted(0, 0, 0, -22));
    connect(system_, &QPushButton::clicked, this, [this] { OpenTaskList(); });
}

void FrontPanelDialog::Apply() {
    mode_->Show(model_.Mode());
    message_->Show(model_.Message());
    ApplyRows();
    for (int k = 0; k < host::FrontPanelModel::kKeys; ++k)
        keys_[k]->SetLabel(model_.KeyLabel(k));
    for (int i = 0; i < host::FrontPanelModel::kLamps; ++i) {
        lamps_[i]->SetLit(model_.LampLit(i));
        lampLabels_[i]->Show({model_.LampLabel(i), host::panel_colours::kLampLabel, false});
    }
    const bool phase = model_.BlinkPhaseOn();
    // One phase goes to all these texts, after their contents are set, so blinking ones change
    // together.
    ForEachText([phase](PanelText* text) { text->SetPhase(phase); });
}

void FrontPanelDialog::ApplyRows() {
    for (int r = 0; r < host::FrontPanelModel::kRows; ++r) {
        const host::ConcentrationRowView view = model_.RowView(r);
        rows_[r][0]->Show(view.label);
        rows_[r][1]->Show(view.target);
        rows_[r][2]->Show(view.actual);
        rows_[r][3]->Show(view.unit);
    }
}

// Visits mode, message and the sixteen row controls. Lamp labels are left out, as Apply shows them
// with blinking off.
void FrontPanelDialog::ForEachText(const std::function<void(PanelText*)>& fn) {
    fn(mode_);
    fn(message_);
    for (auto& row : rows_)
        for (PanelText* text : row)
            fn(text);
}

void FrontPanelDialog::OpenTaskList() {
    TaskListDialog dialog(hooks_.tasks, this);
    // exec runs its own event loop, so ticks and queued snapshots still reach this window while
    // the list is open.
    dialog.exec();
}

} // namespace window
