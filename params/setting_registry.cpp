/*
 * Builds the one settings table for both editor pages and answers lookups and texts from it.
 * entries() lists every setting through small builders for image fields, level rows and flag rows.
 * settingRegistry() checks the order and count once, fills each entry's bits from ownedBits and
 * keeps the result for the rest of the program. The text functions turn a value into the form's,
 * servoctl's, tip's or label's wording, the label reading the Settings' labelWritten and
 * rangeLabelMode state.
 */
#include "setting_registry.h"

#include "conversions.h"
#include "decimal_text.h"
#include "settings_codec.h"

#include <stdexcept>

namespace servoprog {
namespace {

using Id = SettingId;
using Kind = SettingKind;
using Page = SettingPage;

// A Bytes field writes value * scale plus each place's bias; with scale 1 and bias 0 a position
// goes in unchanged, as Angle's does at both places.
ImageField bytes(std::vector<Place> places, int scale = 1) {
    return {.coding = Coding::Bytes, .places = std::move(places), .scale = scale};
}

// Value 0 selects pattern 0 and value 1 the mask, so a check box clears or sets just its bit;
// Inversion passes FLAG_TOGGLE as the bits to flip.
ImageField flagBit(std::uint8_t mask, std::uint8_t flips = 0) {
    return {.coding = Coding::Flags, .mask = mask, .patterns = {0, mask}, .flips = flips};
}

// The default mask of 0 leaves StandardRange with no flag bit, while NarrowBand and Ssr pass
// theirs.
ImageField pulseRange(std::uint8_t mask = 0) { return {.coding = Coding::PulseRange, .mask = mask}; }

std::vector<Setting> entries() {
    namespace at = offset;
    // A 0..255 position as a percentage with one decimal: 255 gives 255 * 100 / 255 = 100.0 %.
    const ShownAs percentOf255{.times = 100, .per = 255, .decimals = 1, .suffix = " %"};
    // The levels' rows: time and power of one overload level.
    const auto level = [](Id id, Kind kind, std::string_view name, std::string_view control, std::string_view row,
                          double initial, std::size_t byte, Help help) {
        // Time levels take 0 to 10.5 in steps of 0.2, power levels 29 to 100 in steps of 0.1; both
        // print three decimals, show one, and are disabled while Overload is unchecked.
        const bool time = kind == Kind::LevelTime;
        return Setting{.id = id, .page = Page::FamilyA, .name = name, .control = control, .caption = row,
                       .kind = kind, .min = time ? 0 : 29.0, .max = time ? 10.5 : 100, .step = time ? 0.2 : 0.1,
                       .initial = initial, .unit = time ? "s" : "%", .decimals = 3,
                       .shown = {.decimals = 1, .suffix = time ? " S" : " %"},
                       .disabledWhile = DisabledWhile{Id::Overload, false},
                       .image = {.coding = time ? Coding::Time : Coding::Power, .places = {{byte}}}, .help = help};
    };
    // Flag rows keep Setting's defaults of min 0, max 1, step 1 and initial 0.
    const auto flag = [](Id id, Page page, std::string_view name, std::string_view control,
                         std::string_view caption, ImageField image, Help help) {
        return Setting{.id = id, .page = page, .name = name, .control = control, .caption = caption,
                       .kind = Kind::Flag, .image = std::move(image), .help = help};
    };
    // The two families' pages share these.
    const Help power{"PWM power",
                     "Sets the motor's drive power %1: more power gives more torque and speed and draws more current."};
    const Help inversion{"Inversion", "Reverses the servo's direction of rotation for the same signal."};
    // Entries must follow SettingId order. Neutral's bias of 128 stores -128..127 as 0..255,
    // Sensitivity's scale and bias of 16 store item 2 as 48, and the fourth PWM place's bias of
    // -20 stores position 100 as 80.
    return {
        {.id = Id::Angle, .page = Page::FamilyA, .name = "angle", .control = "rztrAngle", .kind = Kind::Range,
         .min = 0, .max = 255, .initial = 22, .label = {"lbl2", "Servo Angle: ", ""},
         .image = bytes({{at::kTravelAngle}, {at::kTravelAngleCopy}}),
         .help = {"Servo angle", "Sets how far the servo turns from one end of the stick travel to the other, %1 (no unit)."}},
        {.id = Id::Neutral, .page = Page::FamilyA, .name = "neutral", .control = "rztrNeutral", .kind = Kind::Range,
         .min = -128, .max = 127, .initial = 0, .label = {"lbl6", "Servo Neutral: ", ""},
         .image = bytes({{at::kNeutralOffset, 128}}),
         .help = {"Servo neutral", "Shifts the servo's centre position %1 steps, 0 being the factory centre."}},
        {.id = Id::Pwm, .page = Page::FamilyA, .name = "pwm", .control = "rztrPWM", .kind = Kind::Range,
         .min = 100, .max = 255, .initial = 100, .unit = "1/255", .shown = percentOf255,
         .label = {"lbl3", "PWM Power: ", ""},
         .image = bytes({{at::kPwmPowerSet2}, {at::kPwmPowerSet1}, {at::kPwmPowerSet3}, {at::kPwmPowerSet4, -20}}),
         .help = power},
        {.id = Id::Damping, .page = Page::FamilyA, .name = "damping", .control = "rztrDamping", .kind = Kind::Range,
         .min = 50, .max = 600, .initial = 50, .label = {"lbl4", "Damping Factor: ", ""},
         .image = {.coding = Coding::Words,
                   .places = {{at::kDampingSet2}, {at::kDampingSet1}, {at::kDampingSet3}, {at::kDampingSet4}}},
         .help = {"Damping factor",
                  "Sets how strongly the servo brakes as it reaches its position, %1 (no unit): more damping, less "
                  "overshoot."}},
        {.id = Id::Sensitivity, .page = Page::FamilyA, .name = "sensitivity", .control = "rztrSensi",
         .kind = Kind::Range, .min = 0, .max = 3, .initial = 1, .words = {"Ultra High", "High", "Midium", "Low"},
         .aliases = {{"medium", 2}}, .label = {"lbl5", "Sensitivity: ", ""},
         .image = bytes({{at::kSensitivity, 16}}, 16),
         .help = {"Sensitivity", "Sets how small a change of the signal the servo follows, %1."}},
        // Never visible: the standard range comes from the servo or a file.
        {.id = Id::StandardRange, .page = Page::FamilyA, .name = "standard_range", .control = "rztrPPM",
         .kind = Kind::Range, .min = 0, .max = 2, .initial = 0,
         .words = {rangeText(PulseRangeMode::Standard0), rangeText(PulseRangeMode::Standard1),
                   rangeText(PulseRangeMode::Standard2)},
         .aliases = {{"500~2500", 0}, {"900~2100", 1}, {"1100~1900", 2}},
         .label = {"lbl1", "PPM Range: ", ""}, .image = pulseRange()},
        {.id = Id::NarrowBand, .page = Page::FamilyA, .name = "narrow_band", .control = "ckNB",
         .caption = "Narrow Band", .kind = Kind::Flag, .disabledWhile = DisabledWhile{Id::Ssr, true},
         .image = pulseRange(FLAG_NARROW_BAND),
         .help = {"Narrow band",
                  "Makes the servo take narrow-band signals of 450 to 1050 µs instead of the standard range, and "
                  "halves the angle to match."}},
        {.id = Id::Ssr, .page = Page::FamilyA, .name = "ssr", .control = "ckSSR", .caption = "SANWA SSR",
         .kind = Kind::Flag, .disabledWhile = DisabledWhile{Id::NarrowBand, true},
         .image = pulseRange(FLAG_SSR),
         .help = {"SANWA SSR",
                  "Makes the servo take SANWA SSR signals of 130 to 470 µs instead of the standard range, and "
                  "divides the angle by 2.47 to match."}},
        flag(Id::SoftStart, Page::FamilyA, "soft_start", "ckSoftStart", "Soft Start", flagBit(FLAG_SOFT_START),
             {"Soft start", "Makes the servo move slowly to its first position after power-up instead of jumping there."}),
        flag(Id::Inversion, Page::FamilyA, "inversion", "ckInv", "Inversion", flagBit(FLAG_INVERT, FLAG_TOGGLE),
             inversion),
        {.id = Id::LostSignal, .page = Page::FamilyA, .name = "lost_signal", .control = "cbbLostPPM",
         .caption = "Lose PPM Protect", .kind = Kind::Choice, .min = 0, .max = 2,
         .words = {"Release", "Keep Position", "Go Neutral Position"},
         .aliases = {{"release", 0}, {"keep", 1}, {"neutral", 2}},
         // A go-neutral bit without hold reads as Release.
         .image = {.coding = Coding::Flags, .mask = FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL,
                   .patterns = {0, FLAG_LOST_HOLD, FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL}},
         .help = {"Lose PPM protect",
                  "Chooses what the servo does when its signal is lost: go limp (%1), hold its position (%2) or "
                  "return to the centre (%3)."}},
        flag(Id::Overload, Page::FamilyA, "overload", "ckOLpro", "Over Load Protect", flagBit(FLAG_OVERLOAD),
             {"Over load protect", "Lets a stalled servo lower its power in the three levels below, to spare its motor."}),
        level(Id::L1Time, Kind::LevelTime, "l1_time", "edtL1Time", "Level 1: ", 1.5, at::kOverloadTime1,
              {"Level 1 time", "Sets how long, %1, the servo may stall before it drops to the level 1 power."}),
        level(Id::L1Power, Kind::LevelPower, "l1_power", "edtL1PWM", "Level 1: ", 60, at::kOverloadPower1,
              {"Level 1 power", "Sets the power the servo keeps at overload level 1, %1."}),
        level(Id::L2Time, Kind::LevelTime, "l2_time", "edtL2Time", "Level 2: ", 5, at::kOverloadTime2,
              {"Level 2 time", "Sets how long, %1, the servo may stall before it drops to the level 2 power."}),
        level(Id::L2Power, Kind::LevelPower, "l2_power", "edtL2PWM", "Level 2: ", 40, at::kOverloadPower2,
              {"Level 2 power", "Sets the power the servo keeps at overload level 2, %1."}),
        level(Id::L3Time, Kind::LevelTime, "l3_time", "edtL3Time", "Level 3: ", 10.5, at::kOverloadTime3,
              {"Level 3 time", "Sets how long, %1, the servo may stall before it drops to the level 3 power."}),
        level(Id::L3Power, Kind::LevelPower, "l3_power", "edtL3PWM", "Level 3: ", 29, at::kOverloadPower3,
              {"Level 3 power", "Sets the power the servo keeps at overload level 3, %1."}),

        flag(Id::FamilyBInversion, Page::FamilyB, "inversion", "ck1", "Inversion", flagBit(FLAG_INVERT, FLAG_TOGGLE),
             inversion),
        {.id = Id::FamilyBPwm, .page = Page::FamilyB, .name = "pwm", .control = "rztr3", .kind = Kind::Range,
         .min = 100, .max = 255, .initial = 100, .unit = "1/255", .shown = percentOf255,
         .label = {"lbl13", "PWM Power: ", "PWM Power:"}, .image = bytes({{at::kPwmPowerSet1}}),
         .help = power},
        {.id = Id::ProPtl, .page = Page::FamilyB, .name = "proptl", .control = "rztr2", .kind = Kind::Range,
         .min = 0, .max = 255, .initial = 22, .unit = "0.1 s",
         .shown = {.times = kProPtlSecondsPerStep, .decimals = 1, .suffix = " s"},
         .label = {"lbl12", "ProPTL: ", "ProPTL:"}, .image = bytes({{at::kOverloadTime1}}),
         .help = {"ProPTL", "Sets the servo's protection time (ProPTL), %1."}},
    };
}

}  // namespace

const std::vector<Setting>& settingRegistry() {
    // Built once as a function-local static; a logic_error thrown here leaves it unbuilt, so the
    // next call tries again.
    static const std::vector<Setting> registry = [] {
        auto all = entries();
        // Each entry must sit at indexOf of its id, which lets setting() index the vector
        // directly.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (indexOf(all[i].id) != i) throw std::logic_error("the setting registry is out of SettingId order");
        // A list that stops early passes the order check, so the count is checked too.
        if (all.size() != kSettingCount) throw std::logic_error("the setting registry misses a SettingId");
        // ownedBits gets the whole list because some bits come from rules spanning settings, such
        // as the pulse limits shared by the three range settings.
        for (Setting& entry : all) entry.bits = ownedBits(entry, all);
        return all;
    }();
    return registry;
}

const Setting& setting(SettingId id) { return settingRegistry()[indexOf(id)]; }

std::vector<const Setting*> settingsOf(SettingPage page) {
    // Pointers into the static table, in registry order, valid for the rest of the program.
    std::vector<const Setting*> entries;
    for (const Setting& entry : settingRegistry())
        if (entry.page == page) entries.push_back(&entry);
    return entries;
}

const Setting* findSetting(SettingPage page, std::string_view name) {
    // Names repeat across pages (inversion, pwm), so the page must match too.
    for (const Setting& entry : settingRegistry())
        if (entry.page == page && entry.name == name) return &entry;
    return nullptr;
}

bool isEnabled(const Settings& settings, SettingId id) {
    const auto& rule = setting(id).disabledWhile;
    // No rule means enabled; otherwise disabled exactly when the other setting's checked state
    // equals the rule's, so a level ruled {Overload, false} is disabled while Overload is
    // unchecked.
    return !rule || settings.checked(rule->setting) != rule->checked;
}

std::string shownText(const Setting& setting, double value) {
    // The cast drops any fraction; at() throws std::out_of_range past the last word.
    if (!setting.words.empty()) return std::string(setting.words.at(static_cast<std::size_t>(value)));
    return formatFixed(value * setting.shown.times / setting.shown.per, setting.shown.decimals) +
           std::string(setting.shown.suffix);
}

std::string valueText(const Setting& setting, double value) {
    if (setting.kind == SettingKind::Flag) return value != 0 ? "true" : "false";
    // Ranges and choices keep 0 decimals and print whole; levels print three.
    return formatFixed(value, setting.decimals);
}

namespace {

std::string withoutTrailingZeros(std::string number) {
    // A number without a point, such as 100, keeps its zeros.
    if (number.find('.') == std::string::npos) return number;
    number.erase(number.find_last_not_of('0') + 1);
    // "100.0" becomes "100." and then "100".
    if (number.back() == '.') number.pop_back();
    return number;
}

std::string rangeValue(const Setting& entry, double value) {
    std::string unit(entry.shown.suffix);
    // Only a capital S changes, so " S" becomes " s" while " %" stays.
    for (char& c : unit) c = c == 'S' ? 's' : c;
    // Level 3 time's range reads "0.0" and "10.5", written 0 s and 10.5 s.
    return withoutTrailingZeros(formatFixed(value * entry.shown.times / entry.shown.per, entry.shown.decimals)) + unit;
}

// `tip` with each "%1", "%2" ... replaced by the argument of that number.
std::string filled(std::string_view tip, const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < tip.size(); ++i) {
        // A '%' followed by a character takes that character minus '1' as the index, so %1 is
        // index 0; otherwise 9, past every list helpText builds. A reference with no argument, a
        // closing '%' or a character below '1', which wraps to a huge size_t, is copied as it
        // stands.
        const std::size_t index = i + 1 < tip.size() && tip[i] == '%' ? static_cast<std::size_t>(tip[i + 1] - '1') : 9;
        if (index < arguments.size()) {
            text += arguments[index];
            // Skips the replaced digit, so only %1 to %9 are recognized.
            ++i;
        } else {
            text += tip[i];
        }
    }
    return text;
}

}  // namespace

std::string helpText(const Setting& setting) {
    // Lost signal's tip names its three items as %1, %2 and %3.
    if (setting.kind == SettingKind::Choice)
        return filled(setting.help.tip, std::vector<std::string>(setting.words.begin(), setting.words.end()));
    if (!setting.words.empty())
        return filled(setting.help.tip,
                      {"from " + std::string(setting.words.front()) + " to " + std::string(setting.words.back())});
    // Flags reach here with min 0 and max 1, but their tips have no %1, so their text is
    // unchanged.
    return filled(setting.help.tip,
                  {"from " + rangeValue(setting, setting.min) + " to " + rangeValue(setting, setting.max)});
}

std::string labelText(const Settings& settings, SettingId id) {
    const Setting& entry = setting(id);
    if (entry.label.control.empty()) return {};
    // Until the first real change the caption stands; FamilyA's are empty.
    if (!settings.labelWritten[indexOf(id)]) return std::string(entry.label.caption);
    // This label follows rangeLabelMode, which checking narrow band or SSR sets, not the standard
    // range's own position.
    if (id == SettingId::StandardRange)
        return std::string(entry.label.prefix) + std::string(rangeText(settings.rangeLabelMode));
    // Angle at 22 reads "Servo Angle: 22".
    return std::string(entry.label.prefix) + shownText(entry, settings[id]);
}

}  // namespace servoprog
