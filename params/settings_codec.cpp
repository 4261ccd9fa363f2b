#include "settings_codec.h"

#include "conversions.h"
#include "setting_rules.h"

namespace servoprog {
namespace {

using Id = SettingId;

// The overload levels in image order: level 1 power at byte 53, its time at
// 54, level 2 at 55 and 56, level 3 at 57 and 58.
constexpr Id kLevelsInImageOrder[] = {Id::L1Power, Id::L1Time, Id::L2Power, Id::L2Time, Id::L3Power, Id::L3Time};

void set(Settings& settings, Id id, double value) { settings = withChange(settings, id, value); }

void storeInversion(ParameterImage& image, bool inverted) {
    if (image.flag(FLAG_INVERT) == inverted) return;
    image.setFlag(FLAG_INVERT, inverted);
    image.setFlag(FLAG_TOGGLE, !image.flag(FLAG_TOGGLE));
}

PulseRangeMode storedMode(const Settings& settings) {
    if (settings.checked(Id::NarrowBand)) return PulseRangeMode::NarrowBand;
    if (settings.checked(Id::Ssr)) return PulseRangeMode::Ssr;
    return standardMode(settings.position(Id::StandardRange));
}

}  // namespace

void ShowFamilyAParameters(Settings& settings, const ParameterImage& image) {
    set(settings, Id::SoftStart, image.flag(FLAG_SOFT_START));

    // Unchecking a mode box before checking the other keeps the interlock
    // from refusing it. The rescaled angle is set from the image below. With
    // neither box checked the range label already shows the standard position.
    if (image.flag(FLAG_NARROW_BAND)) {
        set(settings, Id::Ssr, 0);
        set(settings, Id::NarrowBand, 1);
    } else if (image.flag(FLAG_SSR)) {
        set(settings, Id::NarrowBand, 0);
        set(settings, Id::Ssr, 1);
    } else {
        set(settings, Id::Ssr, 0);
        set(settings, Id::NarrowBand, 0);
        set(settings, Id::StandardRange, standardPositionFor(image.word(offset::kUpperPulseLimit)));
    }

    set(settings, Id::Inversion, image.flag(FLAG_INVERT));

    set(settings, Id::Overload, image.flag(FLAG_OVERLOAD));
    if (image.flag(FLAG_OVERLOAD)) {
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t byte = image.byte(offset::kOverloadPower1 + i);
            set(settings, kLevelsInImageOrder[i], i % 2 == 0 ? powerToShow(byte) : timeToShow(byte));
        }
    }

    LostSignalMode lost = LostSignalMode::Release;
    if (image.flag(FLAG_LOST_HOLD))
        lost = image.flag(FLAG_LOST_NEUTRAL) ? LostSignalMode::GoNeutral : LostSignalMode::KeepPosition;
    set(settings, Id::LostSignal, static_cast<int>(lost));

    set(settings, Id::Angle, image.byte(offset::kTravelAngle));
    set(settings, Id::Neutral, image.byte(offset::kNeutralOffset) - 128);
    const int level = image.byte(offset::kSensitivity) >> 4;
    set(settings, Id::Sensitivity, level <= 1 ? 0 : level - 1);
    set(settings, Id::Pwm, image.byte(offset::kPwmPowerSet2));
    set(settings, Id::Damping, image.word(offset::kDampingSet2));
}

void StoreFamilyAParameters(const Settings& settings, ParameterImage& image) {
    image.setFlag(FLAG_SOFT_START, settings.checked(Id::SoftStart));

    const PulseRangeMode mode = storedMode(settings);
    image.setFlag(FLAG_NARROW_BAND, mode == PulseRangeMode::NarrowBand);
    image.setFlag(FLAG_SSR, mode == PulseRangeMode::Ssr);
    const PulseLimits limits = pulseLimits(mode);
    image.setWord(offset::kUpperPulseLimit, limits.upper);
    image.setWord(offset::kLowerPulseLimit, limits.lower);
    image.setByte(offset::kTravelAngle, settings.position(Id::Angle));
    image.setByte(offset::kTravelAngleCopy, settings.position(Id::Angle));

    storeInversion(image, settings.checked(Id::Inversion));

    image.setFlag(FLAG_OVERLOAD, settings.checked(Id::Overload));
    if (settings.checked(Id::Overload)) {
        for (int i = 0; i < 6; ++i) {
            const double value = settings[kLevelsInImageOrder[i]];
            image.setByte(offset::kOverloadPower1 + i, i % 2 == 0 ? powerToStore(value) : timeToStore(value));
        }
    }

    const int lost = settings.position(Id::LostSignal);
    image.setFlag(FLAG_LOST_HOLD, lost != 0);
    image.setFlag(FLAG_LOST_NEUTRAL, lost != 0 && lost != 1);

    image.setByte(offset::kNeutralOffset, settings.position(Id::Neutral) + 128);
    image.setByte(offset::kSensitivity, (settings.position(Id::Sensitivity) + 1) * 16);

    const int power = settings.position(Id::Pwm);
    image.setByte(offset::kPwmPowerSet1, power);
    image.setByte(offset::kPwmPowerSet2, power);
    image.setByte(offset::kPwmPowerSet3, power);
    image.setByte(offset::kPwmPowerSet4, power - 20);

    const int damping = settings.position(Id::Damping);
    for (std::size_t at : {offset::kDampingSet1, offset::kDampingSet2, offset::kDampingSet3, offset::kDampingSet4})
        image.setWord(at, damping);
}

void ShowFamilyBParameters(Settings& settings, const ParameterImage& image) {
    set(settings, Id::FamilyBInversion, image.flag(FLAG_INVERT));
    set(settings, Id::FamilyBPwm, image.byte(offset::kPwmPowerSet1));
    set(settings, Id::ProPtl, image.byte(offset::kOverloadTime1));
}

void StoreFamilyBParameters(const Settings& settings, ParameterImage& image) {
    storeInversion(image, settings.checked(Id::FamilyBInversion));
    image.setByte(offset::kPwmPowerSet1, settings.position(Id::FamilyBPwm));
    image.setByte(offset::kOverloadTime1, settings.position(Id::ProPtl));
}

}  // namespace servoprog
