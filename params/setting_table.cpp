#include "setting_table.h"

#include "parameter_image.h"

#include <initializer_list>
#include <type_traits>

namespace servoprog {
namespace {

using A = FamilyAEditor;
using B = FamilyBEditor;

std::vector<ImageBits> bytes(std::initializer_list<std::size_t> offsets) {
    std::vector<ImageBits> bits;
    for (std::size_t at : offsets) bits.push_back({at, 0xFF});
    return bits;
}

std::vector<ImageBits> words(std::initializer_list<std::size_t> offsets) {
    std::vector<ImageBits> bits;
    for (std::size_t at : offsets) bits.insert(bits.end(), {{at, 0xFF}, {at + 1, 0xFF}});
    return bits;
}

std::vector<ImageBits> flags(std::uint8_t mask) { return {{offset::kFlags, mask}}; }

std::vector<ImageBits> operator+(std::vector<ImageBits> left, const std::vector<ImageBits>& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

const std::vector<ImageBits>& pulseLimits() {
    static const std::vector<ImageBits> bits = words({offset::kUpperPulseLimit, offset::kLowerPulseLimit});
    return bits;
}

template <class Editor>
std::string valueText(const Editor& editor, const EditorSetting<Editor>& setting) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) return std::to_string(control.position());
            if constexpr (std::is_same_v<Control, CheckBox>) return control.checked() ? "true" : "false";
            if constexpr (std::is_same_v<Control, ComboBox>) return std::to_string(control.itemIndex());
            if constexpr (std::is_same_v<Control, SpinEdit>) return shortestText(control.value());
        },
        setting.control);
}

}  // namespace

const std::vector<EditorSetting<A>>& familyASettings() {
    namespace at = offset;
    static const std::vector<EditorSetting<A>> settings = {
        {"angle", &A::rztrAngle, "", bytes({at::kTravelAngle, at::kTravelAngleCopy})},
        {"neutral", &A::rztrNeutral, "", bytes({at::kNeutralOffset})},
        {"pwm", &A::rztrPWM, "1/255",
         bytes({at::kPwmPowerSet4, at::kPwmPowerSet3, at::kPwmPowerSet1, at::kPwmPowerSet2})},
        {"damping", &A::rztrDamping, "",
         words({at::kDampingSet1, at::kDampingSet2, at::kDampingSet3, at::kDampingSet4})},
        {"sensitivity", &A::rztrSensi, "", bytes({at::kSensitivity})},
        {"standard_range", &A::rztrPPM, "", pulseLimits()},
        {"narrow_band", &A::ckNB, "", pulseLimits() + flags(FLAG_NARROW_BAND)},
        {"ssr", &A::ckSSR, "", pulseLimits() + flags(FLAG_SSR)},
        {"soft_start", &A::ckSoftStart, "", flags(FLAG_SOFT_START)},
        {"inversion", &A::ckInv, "", flags(FLAG_INVERT | FLAG_TOGGLE)},
        {"lost_signal", &A::cbbLostPPM, "", flags(FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL)},
        // The levels are written only while the switch is on, so it owns
        // their bytes as well.
        {"overload", &A::ckOLpro, "",
         flags(FLAG_OVERLOAD) + bytes({at::kOverloadPower1, at::kOverloadTime1, at::kOverloadPower2,
                                       at::kOverloadTime2, at::kOverloadPower3, at::kOverloadTime3})},
        {"l1_time", &A::edtL1Time, "s", bytes({at::kOverloadTime1})},
        {"l1_power", &A::edtL1PWM, "%", bytes({at::kOverloadPower1})},
        {"l2_time", &A::edtL2Time, "s", bytes({at::kOverloadTime2})},
        {"l2_power", &A::edtL2PWM, "%", bytes({at::kOverloadPower2})},
        {"l3_time", &A::edtL3Time, "s", bytes({at::kOverloadTime3})},
        {"l3_power", &A::edtL3PWM, "%", bytes({at::kOverloadPower3})},
    };
    return settings;
}

const std::vector<EditorSetting<B>>& familyBSettings() {
    static const std::vector<EditorSetting<B>> settings = {
        {"inversion", &B::ck1, "", flags(FLAG_INVERT | FLAG_TOGGLE)},
        {"pwm", &B::rztr3, "1/255", bytes({offset::kPwmPowerSet1})},
        {"proptl", &B::rztr2, "0.1 s", bytes({offset::kOverloadTime1})},
    };
    return settings;
}

std::string settingValueText(const A& editor, const EditorSetting<A>& setting) { return valueText(editor, setting); }
std::string settingValueText(const B& editor, const EditorSetting<B>& setting) { return valueText(editor, setting); }

}  // namespace servoprog
