// The command column: a dark panel with the six command buttons, each drawn
// in code (rounded slate face, narrow bold caption, an accent ring while it
// has the focus) so it scales cleanly. Each command has its shortcut: Ctrl+R
// Read, Ctrl+W Write, Ctrl+O Open, Ctrl+S Save, Ctrl+U firmware update,
// Ctrl+Q Exit.
#pragma once

#include <QAbstractButton>
#include <QWidget>

class CommandButton : public QAbstractButton {
    Q_OBJECT
public:
    CommandButton(const QString& objectName, const QString& text, int fontPixelSize, QWidget* parent);
    QSize sizeHint() const override { return {80, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

class CommandColumn : public QWidget {
    Q_OBJECT
public:
    explicit CommandColumn(QWidget* parent);

    CommandButton* read;
    CommandButton* write;
    CommandButton* open;
    CommandButton* save;
    CommandButton* upf;
    CommandButton* exit;

protected:
    void paintEvent(QPaintEvent* event) override;
};
