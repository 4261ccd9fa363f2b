#include "command_column.h"

#include "theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

CommandButton::CommandButton(const QString& objectName, const QString& text, int fontPixelSize, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(objectName);
    setText(text);
    setFont(theme::displayFont(fontPixelSize));
    setCursor(Qt::PointingHandCursor);
    // A click takes the focus too, so an edit still being typed is taken
    // (its field loses the focus) before the command runs.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

// A shortcut takes the focus as a click does, so that an edit still being
// typed is taken before the command runs.
bool CommandButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && isEnabled()) setFocus(Qt::ShortcutFocusReason);
    return QAbstractButton::event(event);
}

// Space presses a button as in any toolkit; Enter does too, as users expect
// of a focused button. A held key does not repeat the command.
void CommandButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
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
    painter.setPen(QPen(theme::slate.lighter(150), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 3, 3);
    if (hasFocus()) {
        painter.setPen(QPen(theme::accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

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
CommandButton* place(CommandButton* button, int y, const char* keys) {
    button->setGeometry(10, y, 80, 31);
    button->setShortcut(QKeySequence(keys));
    return button;
}
}  // namespace

CommandColumn::CommandColumn(QWidget* parent) : QWidget(parent) {
    setObjectName("vgscn1");
    read = place(new CommandButton("vgbtnRead", "Read", 19, this), 7, "Ctrl+R");
    write = place(new CommandButton("vgbtnWrite", "Write", 16, this), 57, "Ctrl+W");
    open = place(new CommandButton("vgbtnOpen", "Open", 16, this), 110, "Ctrl+O");
    save = place(new CommandButton("vgbtnSave", "Save", 16, this), 164, "Ctrl+S");
    upf = place(new CommandButton("vgbtnUPF", "UPF", 16, this), 213, "Ctrl+U");
    exit = place(new CommandButton("vgbtnExit", "Exit", 16, this), 265, "Ctrl+Q");
}

void CommandColumn::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), theme::panel);
}
