/*
 * Implements headless editor controls. Each control keeps its own value and calls
 * Observable::notify only when a setter actually changes something. Trackbars, checkboxes and
 * combo boxes then also run their reaction callback, which is how Show's changes cascade as user
 * input would. SpinEdit keeps its value apart from the text shown, converting through stored().
 */
#include "controls.h"

#include <algorithm>
#include <stdexcept>

namespace servoprog {

int Observable::addObserver(Observer observer) const {
    observers_.emplace_back(nextHandle_, std::move(observer));
    // Handles count up from nextHandle_, so removing one observer by handle never removes another
    // added later.
    return nextHandle_++;
}

void Observable::removeObserver(int handle) const {
    std::erase_if(observers_, [handle](const auto& entry) { return entry.first == handle; });
}

void Observable::notify() {
    // A copy, because an observer may add or remove observers while it runs.
    const auto observers = observers_;
    for (const auto& [handle, observer] : observers) observer();
}

TrackBar::TrackBar(int min, int max, int position)
    : min_(min), max_(max), position_(std::clamp(position, min, max)) {}

void TrackBar::setPosition(int position) {
    position = std::clamp(position, min_, max_);
    // Clamping comes before the equality test. With range 0 to 100 at position 100,
    // setPosition(150) clamps to 100 and nothing fires.
    if (position == position_) return;
    position_ = position;
    notify();
    if (onChange) onChange();
}

void TrackBar::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    notify();
}

void CheckBox::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    notify();
    if (onClick) onClick();
}

void CheckBox::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    notify();
}

SpinEdit::SpinEdit(double value, double min, double max, double increment, std::string displayFormat,
                   StoredValue asStored)
    : value_(value),
      min_(min),
      max_(max),
      increment_(increment),
      displayFormat_(std::move(displayFormat)),
      asStored_(asStored) {}

void SpinEdit::enter(double typed) {
    if (!inUserRange(typed)) return;
    // The field shows a kept value to its format's decimals; that text typed
    // back names the value shown, not the rounded number (10.4 S of a kept
    // 10.404 would otherwise be stored as 10.302).
    if (stored(value_) == value_ && formatFixed(typed, decimals()) == formatFixed(value_, decimals())) return;
    setValue(stored(typed));
}

void SpinEdit::step(int steps) {
    if (steps == 0) return;
    const double held = stored(value_);
    double next = value_;
    // Steps repeatedly from the kept value until stored() yields a different number, so one click
    // never lands on the same stored value. At a bound the loop ends with nothing changed.
    do {
        next = std::clamp(next + steps * increment_, min_, max_);
        if (stored(next) != held) {
            setValue(stored(next));
            return;
        }
    } while (steps > 0 ? next < max_ : next > min_);
}

void SpinEdit::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    notify();
}

int SpinEdit::decimals() const {
    const auto point = displayFormat_.find('.');
    if (point == std::string::npos) return 0;
    // Counts the 0 and # characters after the point: "0.00 S" gives 2 decimals, and "0" gives 0.
    const auto end = displayFormat_.find_first_not_of("0#", point + 1);
    return static_cast<int>((end == std::string::npos ? displayFormat_.size() : end) - point - 1);
}

std::string SpinEdit::suffix() const {
    const auto end = displayFormat_.find_first_not_of("0#.");
    // "0.00 S" gives " S"; a format of only digits and a point gives an empty suffix.
    return end == std::string::npos ? std::string() : displayFormat_.substr(end);
}

std::string SpinEdit::displayText() const { return formatFixed(value_, decimals()) + suffix(); }

void SpinEdit::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    notify();
}

ComboBox::ComboBox(std::vector<std::string> items, int itemIndex) : items_(std::move(items)), itemIndex_(-1) {
    // itemIndex_ starts at -1, so any other starting index counts as a change and notifies. An
    // index out of range throws from the constructor.
    setItemIndex(itemIndex);
}

void ComboBox::setItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size()))
        throw std::out_of_range("item index " + std::to_string(index));
    if (index == itemIndex_) return;
    itemIndex_ = index;
    notify();
    if (onChange) onChange();
}

void Label::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    notify();
}

void Label::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    notify();
}

}  // namespace servoprog
