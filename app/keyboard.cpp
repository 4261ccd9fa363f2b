/*
 * Builds the window's Tab order by walking Qt's focus chain once, from the window round to itself.
 * Along the way it collects the command buttons and the widgets whose object name matches a
 * registered setting's control. It then chains the commands, the settings, the log and the first
 * entry again with QWidget::setTabOrder.
 */
#include "keyboard.h"

#include "command_column.h"

#include "params/setting_registry.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace keyboard {
namespace {

bool showsASetting(const QWidget& widget) {
    const auto& registry = servoprog::settingRegistry();
    return std::ranges::any_of(registry, [&](const auto& entry) {
        return widget.objectName() == QLatin1String(entry.control.data(), entry.control.size());
    });
}

}  // namespace

void setTabOrder(QWidget& window, QWidget& log) {
    // Until it is reordered, Qt's focus chain holds the widgets in the order
    // they were made.
    std::vector<QWidget*> commands, settings;
    for (QWidget* widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
        if (qobject_cast<CommandButton*>(widget)) commands.push_back(widget);
        if (showsASetting(*widget)) settings.push_back(widget);
    }
    std::vector<QWidget*> order = commands;
    order.insert(order.end(), settings.begin(), settings.end());
    order.push_back(&log);
    // This closes the ring, so Tab from the log returns to the first entry. With no commands and
    // no settings, that entry is the log itself.
    order.push_back(order.front());
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace keyboard
