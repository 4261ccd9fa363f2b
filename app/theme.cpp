/*
 * Gathers the window's font choices, a fontconfig warm-up and the main page's style sheet.
 * installFontSubstitutes should run before fonts are resolved so the design faces map to installed
 * ones; loadFontConfiguration runs fontconfig's setup on its own thread; font() and displayFont()
 * build every font by pixel size. The style sheet's object-name selectors pick out widgets named
 * elsewhere, such as the status line's labels and progress bar.
 */
#include "theme.h"

#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace theme {

void installFontSubstitutes() {
    // Qt tries each listed family in order when the named face is missing; the display face falls
    // back to narrow faces first, then a regular sans.
    QFont::insertSubstitutions(displayFace, {"Liberation Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"});
    // The log face's fallbacks put faces with CJK glyphs ahead of the plain sans.
    QFont::insertSubstitutions(logFace, {"Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"});
    QFont::insertSubstitutions(defaultFace, {"DejaVu Sans", "Liberation Sans"});
}

std::future<void> loadFontConfiguration() {
    // std::launch::async forces a new thread; a future from std::async blocks in its destructor
    // until the task ends, so discarding the result would wait right here.
    return std::async(std::launch::async, [] { FcInit(); });
}

QFont font(const char* face, int pixelSize, bool bold) {
    QFont f(face);
    // Pixel size, not point size, so text keeps its size in pixels whatever the screen's DPI,
    // matching the fixed pixel geometry of the layout.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont displayFont(int pixelSize, bool bold) {
    return font(displayFace, pixelSize, bold);
}

}  // namespace theme

namespace theme {

QString styleSheet() {
    // Controls whose focus border turns accent-coloured carry a transparent 1px border when
    // unfocused, so gaining focus recolours the border without shifting content; zero-width spin
    // buttons and zero-height scroll-bar lines remove those arrows.
    return QStringLiteral(R"(
QLabel { color: white; background: transparent; }
QCheckBox { color: white; spacing: 6px; background: transparent; border: 1px solid transparent; border-radius: 3px; }
QCheckBox:focus { border-color: #e08a2e; }
QCheckBox:disabled { color: #8a8f92; }
QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #7a868d; border-radius: 2px; background: #2c3236; }
QCheckBox::indicator:hover { border-color: #e08a2e; }
QCheckBox::indicator:checked { background: #e08a2e; border-color: #f0b070; image: url(:/art/check.svg); }
QCheckBox::indicator:disabled { background: #3a3230; border-color: #5a5250; }
QSlider { background: transparent; border: 1px solid transparent; border-radius: 3px; }
QSlider:focus { border-color: #e08a2e; }
QSlider::groove:horizontal { height: 4px; margin: 0 6px; border-radius: 2px; background: #1a1210; border: 1px solid #5a656c; }
QSlider::sub-page:horizontal { margin-left: 6px; border-radius: 2px; background: #e08a2e; }
QSlider::handle:horizontal { width: 10px; margin: -7px -5px; border-radius: 3px; border: 1px solid #c9ced1;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e6e9eb, stop:1 #9aa4aa); }
QSlider::handle:horizontal:hover { border-color: #e08a2e; }
QSlider::sub-page:horizontal:disabled { background: #7a5634; }
QSlider::handle:horizontal:disabled { border-color: #6a757c; background: #7a868d; }
QDoubleSpinBox { color: white; background: #2c3236; border: 1px solid #5a656c; border-radius: 3px; padding: 0 2px;
    selection-background-color: #e08a2e; }
QDoubleSpinBox:focus { border-color: #e08a2e; }
QDoubleSpinBox:disabled { color: #8a8f92; background: #352c29; border-color: #4a403c; }
QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { width: 0; border: none; }
QComboBox { color: black; background: #d9dcde; border: 1px solid #7a868d; border-radius: 3px; padding: 0 4px; }
QComboBox:focus { border-color: #e08a2e; }
QComboBox:disabled { color: #50585d; background: #8a9296; }
QComboBox QAbstractItemView { color: black; background: #eceeef; selection-background-color: #e08a2e; }
QGroupBox#cxgrpbx2 { background: #d9dcde; border: 1px solid #7a868d; border-radius: 4px; }
QGroupBox#cxgrpbx2 QLabel { color: black; }
QGroupBox#cxgrpbx3, QGroupBox#cxgrpbx4 { border: 1px solid #7a868d; border-radius: 4px; margin-top: 8px; }
QGroupBox#cxgrpbx4 { color: white; }
QGroupBox#cxgrpbx4::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }
QPlainTextEdit#cxm1 { color: white; background: #485157; border: none; selection-background-color: #e08a2e; }
QPlainTextEdit#cxm1:focus { border: 1px solid #e08a2e; }
QLabel#lblHint { color: #7a868d; }
QLabel#lblUpdateNote, QLabel#lblPending { color: #e08a2e; }
QLabel#lblFile { color: #c9ced1; }
QProgressBar#pbUpdate { color: white; background: #1a1210; border: 1px solid #5a656c; border-radius: 3px;
    text-align: center; }
QProgressBar#pbUpdate::chunk { background: #e08a2e; border-radius: 2px; }
QToolTip { color: white; background: #2c3236; border: 1px solid #e08a2e; padding: 2px; }
QScrollBar:vertical { width: 10px; background: #3a4247; margin: 0; }
QScrollBar::handle:vertical { background: #7a868d; min-height: 16px; border-radius: 4px; margin: 1px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
)");
}

}  // namespace theme
