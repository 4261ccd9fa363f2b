/*
 * Translates between raw parameter bytes and the family editors' controls. Show decodes flags,
 * bytes and words into control positions, relying on each control's own reactions to update
 * dependent controls. Store encodes them back, fanning one control out into several copy bytes
 * where the image keeps duplicates.
 */
#include "codec.h"

#include "conversions.h"

namespace servoprog {
namespace {

// Sets FLAG_INVERT and flips FLAG_TOGGLE with it whenever it changes, so the
// servo notices the new direction.
void storeInversion(ParameterImage& image, bool inverted) {
    // Returning early when the flag already matches leaves FLAG_TOGGLE alone, so storing the same
    // direction again does not flip it.
    if (image.flag(FLAG_INVERT) == inverted) return;
    image.setFlag(FLAG_INVERT, inverted);
    image.setFlag(FLAG_TOGGLE, !image.flag(FLAG_TOGGLE));
}

void showPulseRange(FamilyAEditor& editor, const ParameterImage& image) {
    // The interlock reactions rescale the angle on the way; the angle is set
    // from the image afterwards, so that has no lasting effect.
    if (image.flag(FLAG_NARROW_BAND)) {
        // Narrow band wins when both flags are set: SSR is cleared and disabled, while narrow band
        // is checked and enabled.
        editor.ckSSR.setChecked(false);
        editor.ckNB.setChecked(true);
        editor.ckNB.setEnabled(true);
        editor.ckSSR.setEnabled(false);
    } else if (image.flag(FLAG_SSR)) {
        editor.ckNB.setChecked(false);
        editor.ckSSR.setChecked(true);
        editor.ckSSR.setEnabled(true);
        editor.ckNB.setEnabled(false);
    } else {
        editor.ckSSR.setChecked(false);
        editor.ckNB.setChecked(false);
        editor.ckSSR.setEnabled(true);
        editor.ckNB.setEnabled(true);
        // Only in the standard mode does the range bar follow the stored upper pulse limit.
        // rztrPPMChange is called directly so its reaction runs whatever setPosition did.
        editor.rztrPPM.setPosition(standardPositionFor(image.word(offset::kUpperPulseLimit)));
        editor.rztrPPMChange();
    }
}

PulseRangeMode storedMode(const FamilyAEditor& editor) {
    if (editor.ckNB.checked()) return PulseRangeMode::NarrowBand;
    if (editor.ckSSR.checked()) return PulseRangeMode::Ssr;
    return standardMode(editor.rztrPPM.position());
}

}  // namespace

void ShowFamilyAParameters(FamilyAEditor& editor, const ParameterImage& image) {
    editor.ckSoftStart.setChecked(image.flag(FLAG_SOFT_START));
    showPulseRange(editor, image);
    editor.ckInv.setChecked(image.flag(FLAG_INVERT));

    if (image.flag(FLAG_OVERLOAD)) {
        editor.ckOLpro.setChecked(true);
        for (SpinEdit* edit : editor.overloadEdits) edit->setEnabled(true);
        for (int level = 0; level < 3; ++level) {
            // The three overload levels lie in byte pairs two apart. Edits at even indices hold
            // powers and odd ones hold times, so level 1 uses edits 2 and 3.
            editor.overloadEdits[2 * level]->setValue(powerToShow(image.byte(offset::kOverloadPower1 + 2 * level)));
            editor.overloadEdits[2 * level + 1]->setValue(timeToShow(image.byte(offset::kOverloadTime1 + 2 * level)));
        }
    } else {
        editor.ckOLpro.setChecked(false);
        for (SpinEdit* edit : editor.overloadEdits) edit->setEnabled(false);
    }

    LostSignalMode lost = LostSignalMode::Release;
    // Two flags give three modes: no hold is Release, hold alone is KeepPosition, and hold with
    // neutral is GoNeutral. The combo index is the enum's value.
    if (image.flag(FLAG_LOST_HOLD))
        lost = image.flag(FLAG_LOST_NEUTRAL) ? LostSignalMode::GoNeutral : LostSignalMode::KeepPosition;
    editor.cbbLostPPM.setItemIndex(static_cast<int>(lost));

    editor.rztrAngle.setPosition(image.byte(offset::kTravelAngle));
    // The neutral byte is stored offset by 128: byte 128 shows as 0, and byte 100 as -28.
    editor.rztrNeutral.setPosition(image.byte(offset::kNeutralOffset) - 128);
    const int level = image.byte(offset::kSensitivity) >> 4;
    // The sensitivity level is the byte's high nibble. Byte 0x30 is level 3, which shows as
    // position 2, and levels 0 and 1 both show as 0. Store writes (position + 1) * 16, so position
    // 2 goes back as 0x30.
    editor.rztrSensi.setPosition(level <= 1 ? 0 : level - 1);
    editor.rztrPWM.setPosition(image.byte(offset::kPwmPowerSet2));
    editor.rztrDamping.setPosition(image.word(offset::kDampingSet2));
}

void StoreFamilyAParameters(const FamilyAEditor& editor, ParameterImage& image) {
    image.setFlag(FLAG_SOFT_START, editor.ckSoftStart.checked());

    const PulseRangeMode mode = storedMode(editor);
    image.setFlag(FLAG_NARROW_BAND, mode == PulseRangeMode::NarrowBand);
    image.setFlag(FLAG_SSR, mode == PulseRangeMode::Ssr);
    const PulseLimits limits = pulseLimits(mode);
    image.setWord(offset::kUpperPulseLimit, limits.upper);
    image.setWord(offset::kLowerPulseLimit, limits.lower);
    image.setByte(offset::kTravelAngle, editor.rztrAngle.position());
    image.setByte(offset::kTravelAngleCopy, editor.rztrAngle.position());

    storeInversion(image, editor.ckInv.checked());

    if (editor.ckOLpro.checked()) {
        image.setFlag(FLAG_OVERLOAD, true);
        for (int level = 0; level < 3; ++level) {
            image.setByte(offset::kOverloadPower1 + 2 * level, powerToStore(editor.overloadEdits[2 * level]->value()));
            image.setByte(offset::kOverloadTime1 + 2 * level, timeToStore(editor.overloadEdits[2 * level + 1]->value()));
        }
    } else {
        image.setFlag(FLAG_OVERLOAD, false);
    }

    const int lost = editor.cbbLostPPM.itemIndex();
    image.setFlag(FLAG_LOST_HOLD, lost != 0);
    // Inverse of Show: index 0 clears both flags, index 1 sets hold only, and any higher index
    // sets both.
    image.setFlag(FLAG_LOST_NEUTRAL, lost != 0 && lost != 1);

    image.setByte(offset::kNeutralOffset, editor.rztrNeutral.position() + 128);
    image.setByte(offset::kSensitivity, (editor.rztrSensi.position() + 1) * 16);

    const int power = editor.rztrPWM.position();
    image.setByte(offset::kPwmPowerSet1, power);
    image.setByte(offset::kPwmPowerSet2, power);
    image.setByte(offset::kPwmPowerSet3, power);
    // The fourth PWM set is kept 20 below the other three: position 100 stores 100, 100, 100 and
    // 80.
    image.setByte(offset::kPwmPowerSet4, power - 20);

    const int damping = editor.rztrDamping.position();
    for (std::size_t at : {offset::kDampingSet1, offset::kDampingSet2, offset::kDampingSet3, offset::kDampingSet4})
        image.setWord(at, damping);
}

void ShowFamilyBParameters(FamilyBEditor& editor, const ParameterImage& image) {
    editor.ck1.setChecked(image.flag(FLAG_INVERT));
    // Family B reuses family A's offsets. Its rztr3 bar is the first PWM set and rztr2 the first
    // overload time byte, both stored unconverted.
    editor.rztr3.setPosition(image.byte(offset::kPwmPowerSet1));
    editor.rztr2.setPosition(image.byte(offset::kOverloadTime1));
}

void StoreFamilyBParameters(const FamilyBEditor& editor, ParameterImage& image) {
    storeInversion(image, editor.ck1.checked());
    image.setByte(offset::kPwmPowerSet1, editor.rztr3.position());
    image.setByte(offset::kOverloadTime1, editor.rztr2.position());
}

}  // namespace servoprog
