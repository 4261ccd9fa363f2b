// The window's colours and fonts in one place.
//
// The window asks for its design faces by name ("Agency FB", "微软雅黑",
// "MS Sans Serif"); installFontSubstitutes() maps each to a close face that
// the setup script installs, so the names keep working where the originals
// exist and fall back cleanly where they do not.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <future>

namespace theme {

inline const QColor panel{0x23, 0x18, 0x15};     // lower panel and command column
inline const QColor slate{0x48, 0x51, 0x57};     // log pane, group boxes, button faces
inline const QColor slateLabel{0x47, 0x50, 0x56};
inline const QColor accent{0xe0, 0x8a, 0x2e};    // focus ring and artwork highlights

inline constexpr const char* displayFace = "Agency FB";
inline constexpr const char* logFace = "微软雅黑";
inline constexpr const char* defaultFace = "MS Sans Serif";

void installFontSubstitutes();

// Loads the system's font configuration (fontconfig's files and caches) on a
// thread of its own, so that it overlaps the application's connection to the
// display instead of holding up the first text the window measures. The
// result is the configuration Qt would load itself; wait for it before the
// window is built.
std::future<void> loadFontConfiguration();

// The narrow bold display face at a pixel size.
QFont displayFont(int pixelSize, bool bold = true);
QFont font(const char* face, int pixelSize, bool bold = false);

}  // namespace theme

namespace theme {
// The dark look of the editor's controls (sliders, check boxes, spin edits,
// the drop-down list, group boxes, the log's scroll bar, the status line and
// the controls' tooltips). It is meant for the main page only: set on the
// form it would reach into the form's dialogs.
QString styleSheet();
}  // namespace theme
