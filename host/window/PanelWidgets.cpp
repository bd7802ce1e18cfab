/*
 * Draws the front panel with QPainter: a still background picture, and small widgets for text,
 * keys and lamps that lie over it. ComposeBackground builds the picture from image files, or from
 * the built-in drawings when these do not load. Each widget keeps the last state it was given, and
 * its setter calls update() only when the look can change, so frequent polling costs no repaint.
 * The paint events read that stored state and nothing else.
 */
#include "host/window/PanelWidgets.h"

#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace window {

namespace {

constexpr int kPanelWidth = 800;
constexpr int kPanelHeight = 480;
constexpr QSize kLogoSize(160, 80);
constexpr QPoint kLogoAt(58, 150);

QColor LampColour(int type, bool lit) {
    static const QColor on[3] = {QColor(255, 40, 30), QColor(40, 230, 60), QColor(255, 210, 0)};
    // A type outside 0 to 2 falls back to red, so type 5 gives the colour of type 0. An unlit lamp
    // keeps its hue at 1/3.8 of the brightness.
    const QColor c = on[type < 0 || type > 2 ? 0 : type];
    return lit ? c : c.darker(380);
}

void DrawDisplayGlass(QPainter& p) {
    const QColor glass = ToQColor(host::panel_colours::kFieldBackground);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(FromDialogUnits(190, 26, 336, 148)), 10, 10);
    path.addRoundedRect(QRectF(FromDialogUnits(6, 158, 522, 86)), 10, 10);
    p.setPen(QPen(QColor(20, 24, 30), 4));
    p.setBrush(glass);
    // The two rectangles overlap: in pixels the upper one runs from y 42 to 283 and the lower one
    // starts at 257. simplified() merges them, so no border line crosses the glass where they
    // meet.
    p.drawPath(path.simplified());
}

QPixmap BuiltInPanel() {
    QPixmap pixmap(kPanelWidth, kPanelHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, kPanelHeight);
    body.setColorAt(0, QColor(214, 218, 224));
    body.setColorAt(1, QColor(168, 174, 184));
    // A new QPixmap holds undefined pixels, so this fill has to cover the whole area before
    // anything else is drawn.
    p.fillRect(pixmap.rect(), body);
    p.setPen(QPen(QColor(120, 126, 136), 2));
    p.drawRoundedRect(QRectF(3, 3, kPanelWidth - 6, kPanelHeight - 6), 12, 12);
    DrawDisplayGlass(p);
    // The soft-key strip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 66, 76));
    p.drawRoundedRect(QRectF(FromDialogUnits(4, 249, 526, 41)), 8, 8);
    return pixmap;
}

QPixmap BuiltInLogo() {
    QPixmap pixmap(kLogoSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient plate(0, 0, 0, kLogoSize.height());
    plate.setColorAt(0, QColor(40, 52, 70));
    plate.setColorAt(1, QColor(18, 24, 34));
    p.setBrush(plate);
    p.setPen(QPen(QColor(200, 206, 214), 2));
    p.drawRoundedRect(QRectF(2, 2, 156, 76), 9, 9);
    p.setPen(QColor(235, 240, 248));
    p.setFont(PanelFont(800, 44));
    p.drawText(QRect(0, 6, 160, 42), Qt::AlignCenter, "N480");
    p.setPen(QColor(120, 190, 255));
    p.setFont(PanelFont(600, 22));
    p.drawText(QRect(0, 46, 160, 24), Qt::AlignCenter, "Calibrator");
    return pixmap;
}

} // namespace

QColor ToQColor(const host::PanelColour& colour) {
    return QColor(colour.r, colour.g, colour.b);
}

// Heights are the cell heights of the panel's design; the em size is about
// two thirds of that.
QFont PanelFont(int weight, int height) {
    QFont font("DejaVu Sans");
    // Integer arithmetic: height 44 gives 29 pixels and 22 gives 14. The floor of 8 keeps the size
    // positive, as setPixelSize requires.
    font.setPixelSize(std::max(8, height * 2 / 3));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QRect FromDialogUnits(int x, int y, int width, int height) {
    // One unit is 1.5 pixels across and 1.625 down, each value rounded by itself with halves away
    // from zero: (190, 26, 336, 148) becomes (285, 42, 504, 241).
    auto px = [](double v) { return static_cast<int>(std::lround(v * 1.5)); };
    auto py = [](double v) { return static_cast<int>(std::lround(v * 1.625)); };
    return QRect(px(x), py(y), px(width), py(height));
}

PanelText::PanelText(QWidget* parent, Qt::Alignment alignment, const QFont& font)
    : QWidget(parent), alignment_(alignment) {
    setFont(font);
    // Clicks pass through to whatever lies beneath the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelText::Show(const host::PanelField& field) {
    if (field == field_) return;
    field_ = field;
    update();
}

void PanelText::SetPhase(bool on) {
    if (on == phase_) return;
    phase_ = on;
    // A steady text looks the same in both phases. The phase is stored all the same, so a field
    // that starts to blink later joins the current one.
    if (field_.blink) update();
}

QString PanelText::VisibleText() const {
    if (field_.blink && !phase_) return QString();
    return QString::fromLatin1(field_.text.data(), static_cast<int>(field_.text.size()));
}

void PanelText::paintEvent(QPaintEvent*) {
    const QString text = VisibleText();
    if (text.isEmpty()) return;
    QPainter p(this);
    p.setPen(ToQColor(field_.colour));
    p.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignBottom | Qt::TextSingleLine), text);
}

// The base class gets the text "&1" for key 0, which makes Alt+1 its shortcut; paintEvent draws
// label_ instead. The key starts disabled because it has no label yet.
SoftKeyButton::SoftKeyButton(QWidget* parent, int key)
    : QPushButton(QString("&%1").arg(key + 1), parent) {
    setFocusPolicy(Qt::ClickFocus); // no tab stop
    setFont(PanelFont(600, 24));
    setEnabled(false);
}

void SoftKeyButton::SetLabel(const std::string& label) {
    const QString text = QString::fromLatin1(label.data(), static_cast<int>(label.size()));
    // The second test lets an unchanged label through when the enabled state no longer matches it.
    if (text == label_ && isEnabled() == !text.isEmpty()) return;
    label_ = text;
    setEnabled(!text.isEmpty());
    update();
}

void SoftKeyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QLinearGradient face(0, 0, 0, height());
    if (!isEnabled()) {
        face.setColorAt(0, QColor(112, 116, 122));
        face.setColorAt(1, QColor(92, 96, 102));
    } else if (isDown()) {
        face.setColorAt(0, QColor(150, 156, 166));
        face.setColorAt(1, QColor(196, 202, 210));
    } else {
        face.setColorAt(0, QColor(236, 240, 244));
        face.setColorAt(1, QColor(180, 186, 196));
    }
    p.setBrush(face);
    p.setPen(QPen(hasFocus() && isEnabled() ? QColor(0, 122, 228) : QColor(30, 34, 40), 2));
    p.drawRoundedRect(r, 7, 7);
    if (!isEnabled()) return; // a disabled key shows no text
    p.setPen(ToQColor(host::panel_colours::kKeyText));
    // The text moves down one pixel while the key is held. Without Qt::TextShowMnemonic an
    // ampersand in the label is drawn as it is.
    p.drawText(r.translated(0, isDown() ? 1 : 0), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

PanelLamp::PanelLamp(QWidget* parent, int type) : QWidget(parent), type_(type) {
    setFixedSize(21, 21);
}

void PanelLamp::SetLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void PanelLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = LampColour(type_, lit_);
    QRadialGradient glow(QPointF(8, 7), 11);
    glow.setColorAt(0, lit_ ? c.lighter(170) : c.lighter(130));
    glow.setColorAt(1, c);
    p.setBrush(glow);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.drawEllipse(QRectF(1.5, 1.5, 18, 18));
}

QPixmap ComposeBackground(const QString& dir) {
    QPixmap panel;
    if (!panel.load(dir + "/panelcal.bmp")) panel = BuiltInPanel();
    QPixmap logo;
    for (const char* name : {"/logo.png", "/logo.bmp"}) {
        // The first logo that loads at the right size wins, so the PNG goes before the BMP.
        if (logo.load(dir + name) && logo.size() == kLogoSize) break;
        logo = QPixmap(); // missing or the wrong size: dropped
    }
    if (logo.isNull()) logo = BuiltInLogo();

    QPixmap composed(kPanelWidth, kPanelHeight);
    // Black shows wherever a loaded panel picture is smaller than the window; a larger one is cut
    // off.
    composed.fill(Qt::black);
    QPainter p(&composed);
    p.drawPixmap(0, 0, panel);
    p.drawPixmap(kLogoAt, logo);
    return composed;
}

} // namespace window
