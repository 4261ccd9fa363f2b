#include "command_column.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>

CommandButton::CommandButton(const QString& objectName, const QString& text, int fontPixelSize, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(objectName);
    setText(text);
    setFont(theme::displayFont(fontPixelSize));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void CommandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool down = isDown();
    const bool hot = underMouse() && isEnabled();

    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    QColor top = down ? theme::slate.darker(125) : (hot ? theme::slate.lighter(135) : theme::slate.lighter(115));
    QColor bottom = down ? theme::slate.darker(110) : theme::slate.darker(hot ? 100 : 115);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(hasFocus() ? theme::accent : theme::slate.lighter(150), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 3, 3);

    // A thin highlight along the top edge gives the face its bevel.
    if (!down) {
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.drawLine(face.topLeft() + QPointF(3, 1), face.topRight() + QPointF(-3, 1));
    }
    painter.setPen(isEnabled() ? Qt::white : QColor(255, 255, 255, 110));
    painter.setFont(font());
    painter.drawText(rect().translated(0, down ? 1 : 0), Qt::AlignCenter, text());
}

namespace {
CommandButton* place(CommandButton* button, int y) {
    button->setGeometry(10, y, 80, 31);
    return button;
}
}  // namespace

CommandColumn::CommandColumn(QWidget* parent) : QWidget(parent) {
    setObjectName("vgscn1");
    read = place(new CommandButton("vgbtnRead", "Read", 19, this), 7);
    write = place(new CommandButton("vgbtnWrite", "Write", 16, this), 57);
    open = place(new CommandButton("vgbtnOpen", "Open", 16, this), 110);
    save = place(new CommandButton("vgbtnSave", "Save", 16, this), 164);
    upf = place(new CommandButton("vgbtnUPF", "UPF", 16, this), 213);
    exit = place(new CommandButton("vgbtnExit", "Exit", 16, this), 265);
}

void CommandColumn::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), theme::panel);
}
