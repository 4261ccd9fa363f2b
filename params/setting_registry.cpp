#include "setting_registry.h"

#include "conversions.h"
#include "decimal_text.h"

#include <initializer_list>
#include <stdexcept>

namespace servoprog {
namespace {

using Id = SettingId;
using Kind = SettingKind;
using Page = SettingPage;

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

std::vector<Setting> entries() {
    namespace at = offset;
    const auto pulseLimits = words({at::kUpperPulseLimit, at::kLowerPulseLimit});
    const ShownAs percentOf255{.times = 100, .per = 255, .decimals = 1, .suffix = " %"};
    // The levels' rows: time and power of one overload level.
    const auto level = [](Id id, Kind kind, std::string_view name, std::string_view control, std::string_view row,
                          double initial, std::size_t byte) {
        const bool time = kind == Kind::LevelTime;
        return Setting{.id = id, .page = Page::FamilyA, .name = name, .control = control, .caption = row,
                       .kind = kind, .min = time ? 0 : 29.0, .max = time ? 10.5 : 100, .step = time ? 0.2 : 0.1,
                       .initial = initial, .unit = time ? "s" : "%", .decimals = 3,
                       .shown = {.decimals = 1, .suffix = time ? " S" : " %"},
                       .disabledWhile = DisabledWhile{Id::Overload, false}, .bits = bytes({byte})};
    };
    const auto flag = [](Id id, Page page, std::string_view name, std::string_view control,
                         std::string_view caption, std::vector<ImageBits> bits) {
        return Setting{.id = id, .page = page, .name = name, .control = control, .caption = caption,
                       .kind = Kind::Flag, .bits = std::move(bits)};
    };
    return {
        {.id = Id::Angle, .page = Page::FamilyA, .name = "angle", .control = "rztrAngle", .kind = Kind::Range,
         .min = 0, .max = 255, .initial = 22, .label = {"lbl2", "Servo Angle: ", ""},
         .bits = bytes({at::kTravelAngle, at::kTravelAngleCopy})},
        {.id = Id::Neutral, .page = Page::FamilyA, .name = "neutral", .control = "rztrNeutral", .kind = Kind::Range,
         .min = -128, .max = 127, .initial = 0, .label = {"lbl6", "Servo Neutral: ", ""},
         .bits = bytes({at::kNeutralOffset})},
        {.id = Id::Pwm, .page = Page::FamilyA, .name = "pwm", .control = "rztrPWM", .kind = Kind::Range,
         .min = 100, .max = 255, .initial = 100, .unit = "1/255", .shown = percentOf255,
         .label = {"lbl3", "PWM Power: ", ""},
         .bits = bytes({at::kPwmPowerSet4, at::kPwmPowerSet3, at::kPwmPowerSet1, at::kPwmPowerSet2})},
        {.id = Id::Damping, .page = Page::FamilyA, .name = "damping", .control = "rztrDamping", .kind = Kind::Range,
         .min = 50, .max = 600, .initial = 50, .label = {"lbl4", "Damping Factor: ", ""},
         .bits = words({at::kDampingSet1, at::kDampingSet2, at::kDampingSet3, at::kDampingSet4})},
        {.id = Id::Sensitivity, .page = Page::FamilyA, .name = "sensitivity", .control = "rztrSensi",
         .kind = Kind::Range, .min = 0, .max = 3, .initial = 1, .words = {"Ultra High", "High", "Midium", "Low"},
         .aliases = {{"medium", 2}}, .label = {"lbl5", "Sensitivity: ", ""}, .bits = bytes({at::kSensitivity})},
        // Never visible: the standard range comes from the servo or a file.
        {.id = Id::StandardRange, .page = Page::FamilyA, .name = "standard_range", .control = "rztrPPM",
         .kind = Kind::Range, .min = 0, .max = 2, .initial = 0,
         .words = {rangeText(PulseRangeMode::Standard0), rangeText(PulseRangeMode::Standard1),
                   rangeText(PulseRangeMode::Standard2)},
         .aliases = {{"500~2500", 0}, {"900~2100", 1}, {"1100~1900", 2}},
         .label = {"lbl1", "PPM Range: ", ""}, .bits = pulseLimits},
        {.id = Id::NarrowBand, .page = Page::FamilyA, .name = "narrow_band", .control = "ckNB",
         .caption = "Narrow Band", .kind = Kind::Flag, .disabledWhile = DisabledWhile{Id::Ssr, true},
         .bits = pulseLimits + flags(FLAG_NARROW_BAND)},
        {.id = Id::Ssr, .page = Page::FamilyA, .name = "ssr", .control = "ckSSR", .caption = "SANWA SSR",
         .kind = Kind::Flag, .disabledWhile = DisabledWhile{Id::NarrowBand, true},
         .bits = pulseLimits + flags(FLAG_SSR)},
        flag(Id::SoftStart, Page::FamilyA, "soft_start", "ckSoftStart", "Soft Start", flags(FLAG_SOFT_START)),
        flag(Id::Inversion, Page::FamilyA, "inversion", "ckInv", "Inversion", flags(FLAG_INVERT | FLAG_TOGGLE)),
        {.id = Id::LostSignal, .page = Page::FamilyA, .name = "lost_signal", .control = "cbbLostPPM",
         .caption = "Lose PPM Protect", .kind = Kind::Choice, .min = 0, .max = 2,
         .words = {"Release", "Keep Position", "Go Neutral Position"},
         .aliases = {{"release", 0}, {"keep", 1}, {"neutral", 2}},
         .bits = flags(FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL)},
        // The levels are written only while the switch is on, so it owns
        // their bytes as well.
        flag(Id::Overload, Page::FamilyA, "overload", "ckOLpro", "Over Load Protect",
             flags(FLAG_OVERLOAD) + bytes({at::kOverloadPower1, at::kOverloadTime1, at::kOverloadPower2,
                                           at::kOverloadTime2, at::kOverloadPower3, at::kOverloadTime3})),
        level(Id::L1Time, Kind::LevelTime, "l1_time", "edtL1Time", "Level 1: ", 1.5, at::kOverloadTime1),
        level(Id::L1Power, Kind::LevelPower, "l1_power", "edtL1PWM", "Level 1: ", 60, at::kOverloadPower1),
        level(Id::L2Time, Kind::LevelTime, "l2_time", "edtL2Time", "Level 2: ", 5, at::kOverloadTime2),
        level(Id::L2Power, Kind::LevelPower, "l2_power", "edtL2PWM", "Level 2: ", 40, at::kOverloadPower2),
        level(Id::L3Time, Kind::LevelTime, "l3_time", "edtL3Time", "Level 3: ", 10.5, at::kOverloadTime3),
        level(Id::L3Power, Kind::LevelPower, "l3_power", "edtL3PWM", "Level 3: ", 29, at::kOverloadPower3),

        flag(Id::FamilyBInversion, Page::FamilyB, "inversion", "ck1", "Inversion", flags(FLAG_INVERT | FLAG_TOGGLE)),
        {.id = Id::FamilyBPwm, .page = Page::FamilyB, .name = "pwm", .control = "rztr3", .kind = Kind::Range,
         .min = 100, .max = 255, .initial = 100, .unit = "1/255", .shown = percentOf255,
         .label = {"lbl13", "PWM Power: ", "PWM Power:"}, .bits = bytes({at::kPwmPowerSet1})},
        {.id = Id::ProPtl, .page = Page::FamilyB, .name = "proptl", .control = "rztr2", .kind = Kind::Range,
         .min = 0, .max = 255, .initial = 22, .unit = "0.1 s",
         .shown = {.times = kProPtlSecondsPerStep, .decimals = 1, .suffix = " s"},
         .label = {"lbl12", "ProPTL: ", "ProPTL:"}, .bits = bytes({at::kOverloadTime1})},
    };
}

}  // namespace

const std::vector<Setting>& settingRegistry() {
    static const std::vector<Setting> registry = [] {
        auto all = entries();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (indexOf(all[i].id) != i) throw std::logic_error("the setting registry is out of SettingId order");
        if (all.size() != kSettingCount) throw std::logic_error("the setting registry misses a SettingId");
        return all;
    }();
    return registry;
}

const Setting& setting(SettingId id) { return settingRegistry()[indexOf(id)]; }

std::vector<const Setting*> settingsOf(SettingPage page) {
    std::vector<const Setting*> entries;
    for (const Setting& entry : settingRegistry())
        if (entry.page == page) entries.push_back(&entry);
    return entries;
}

const Setting* findSetting(SettingPage page, std::string_view name) {
    for (const Setting& entry : settingRegistry())
        if (entry.page == page && entry.name == name) return &entry;
    return nullptr;
}

bool isEnabled(const Settings& settings, SettingId id) {
    const auto& rule = setting(id).disabledWhile;
    return !rule || settings.checked(rule->setting) != rule->checked;
}

std::string shownText(const Setting& setting, double value) {
    if (!setting.words.empty()) return std::string(setting.words.at(static_cast<std::size_t>(value)));
    return formatFixed(value * setting.shown.times / setting.shown.per, setting.shown.decimals) +
           std::string(setting.shown.suffix);
}

std::string valueText(const Setting& setting, double value) {
    if (setting.kind == SettingKind::Flag) return value != 0 ? "true" : "false";
    return formatFixed(value, setting.decimals);
}

std::string labelText(const Settings& settings, SettingId id) {
    const Setting& entry = setting(id);
    if (entry.label.control.empty()) return {};
    if (!settings.labelWritten[indexOf(id)]) return std::string(entry.label.caption);
    if (id == SettingId::StandardRange)
        return std::string(entry.label.prefix) + std::string(rangeText(settings.rangeLabelMode));
    return std::string(entry.label.prefix) + shownText(entry, settings[id]);
}

}  // namespace servoprog
