// The front-panel window's drawn controls: transparent text fields, soft-key
// buttons, lamps, and the built-in artwork of panel and logo.
#pragma once

#include "host/panel/FrontPanelModel.h"

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace window {

QColor ToQColor(const host::PanelColour& colour);
QFont PanelFont(int weight, int height);

// One line of text drawn over the panel picture, aligned to the bottom.
class PanelText : public QWidget {
public:
    PanelText(QWidget* parent, Qt::Alignment alignment, const QFont& font);
    // Redraws only when something changed.
    void Show(const host::PanelField& field);
    void SetPhase(bool on);
    const host::PanelField& Field() const { return field_; }
    // What a viewer sees now: empty while a blinking text is in its off phase.
    QString VisibleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment alignment_;
    host::PanelField field_;
    bool phase_ = true;
};

// A soft key: enabled exactly when it has a label.
class SoftKeyButton : public QPushButton {
public:
    SoftKeyButton(QWidget* parent, int key);
    void SetLabel(const std::string& label);
    const QString& Label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

// A 21 x 21 lamp: type 0 red, 1 green, 2 yellow.
class PanelLamp : public QWidget {
public:
    PanelLamp(QWidget* parent, int type);
    void SetLit(bool lit);
    bool Lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int type_;
    bool lit_ = false;
};

// The 800 x 480 background: the panel picture (from `dir`/panelcal.bmp when
// it loads) with the logo (from `dir`/logo.png or logo.bmp when exactly
// 160 x 80) at (58, 150).
QPixmap ComposeBackground(const QString& dir);

// Converts a position in dialog units of the panel's layout to pixels.
QRect FromDialogUnits(int x, int y, int width, int height);

} // namespace window
