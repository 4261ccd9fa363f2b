// Headless stand-ins for the editor's widgets. They carry the behaviour the
// editor's rules depend on, so the rules work the same behind a window, on the
// command line and in tests:
//   - TrackBar clamps every position to its range and runs onChange only when
//     the position really changes;
//   - CheckBox runs onClick on every change of its checked state, programmatic
//     ones too, whether enabled or not;
//   - SpinEdit keeps exactly the double it is handed (its range and display
//     format are for user entry and display only); what a user enters or
//     spins to becomes the value the servo keeps of it;
//   - setting any control to the value it already has runs and notifies nothing.
//
// Two kinds of callback: the reaction (onChange / onClick) belongs to the
// editor and carries its rules; observers belong to a view that mirrors the
// control (one widget per control), are told after every state change and
// before the reaction runs, and read the new state from the control.
// Controls are neither copyable nor movable: reactions capture their editor.
#pragma once

#include "decimal_text.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace servoprog {

class Observable {
public:
    using Observer = std::function<void()>;

    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Returns a handle for removeObserver; a view drops its observer before
    // it goes away. Watching a control does not change it, so a read-only
    // control can be watched.
    int addObserver(Observer observer) const;
    void removeObserver(int handle) const;

protected:
    ~Observable() = default;
    void notify();

private:
    mutable std::vector<std::pair<int, Observer>> observers_;
    mutable int nextHandle_ = 1;
};

class TrackBar : public Observable {
public:
    TrackBar(int min, int max, int position);

    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    void setPosition(int position);

    bool visible() const { return visible_; }
    void setVisible(bool visible);

    std::function<void()> onChange;

private:
    int min_, max_, position_;
    bool visible_ = true;
};

class CheckBox : public Observable {
public:
    explicit CheckBox(std::string caption) : caption_(std::move(caption)) {}

    const std::string& caption() const { return caption_; }
    bool checked() const { return checked_; }
    void setChecked(bool checked);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::function<void()> onClick;

private:
    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
};

class SpinEdit : public Observable {
public:
    // displayFormat is "0.0" style: digits after the point set the decimals
    // shown, anything after the number is a literal suffix ("0.0 S").
    // What the servo keeps of a value: the value a read shows once it is
    // stored (conversions.h). Without one every value is kept as it is.
    using StoredValue = double (*)(double);

    SpinEdit(double value, double min, double max, double increment, std::string displayFormat,
             StoredValue asStored = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    // A value the user typed: outside the user range it is refused (the value
    // stays); otherwise the control takes what the servo will keep of it, so
    // the field shows what a Write stores (a store of it gives the same byte).
    // The shown text of a kept value, typed back, keeps that value.
    void enter(double typed);
    // The spin arrows, `steps` increments up (negative: down), going on to
    // the next value the servo keeps in that direction: an increment finer
    // than the servo's step still moves. Stops at the user range's ends.
    void step(int steps);
    // What the servo keeps of `value` (itself without an asStored function).
    double stored(double value) const { return asStored_ ? asStored_(value) : value; }
    double min() const { return min_; }
    double max() const { return max_; }
    double increment() const { return increment_; }
    bool inUserRange(double value) const { return value >= min_ && value <= max_; }

    const std::string& displayFormat() const { return displayFormat_; }
    int decimals() const;
    std::string suffix() const;
    // The value as the display format shows it, with a '.' decimal point.
    std::string displayText() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

private:
    double value_, min_, max_, increment_;
    std::string displayFormat_;
    StoredValue asStored_;
    bool enabled_ = true;
};

// A drop-down list that only offers its items.
class ComboBox : public Observable {
public:
    ComboBox(std::vector<std::string> items, int itemIndex);

    const std::vector<std::string>& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    // -1 selects nothing; other indexes outside the items throw std::out_of_range.
    void setItemIndex(int index);

    std::function<void()> onChange;

private:
    std::vector<std::string> items_;
    int itemIndex_;
};

class Label : public Observable {
public:
    explicit Label(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

private:
    std::string text_;
    bool visible_ = true;
};

}  // namespace servoprog
