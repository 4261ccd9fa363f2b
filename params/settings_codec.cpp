#include "settings_codec.h"

#include "conversions.h"
#include "setting_rules.h"

#include <algorithm>

namespace servoprog {
namespace {

using Id = SettingId;
using Page = SettingPage;

// What `field` reads in `image`; not for PulseRange, which the rule reads.
double read(const ImageField& field, const ParameterImage& image) {
    if (field.coding == Coding::Flags) {
        const auto& patterns = field.patterns;
        const auto found = std::find(patterns.begin(), patterns.end(), image.byte(offset::kFlags) & field.mask);
        return found == patterns.end() ? 0 : static_cast<double>(found - patterns.begin());
    }
    const Place& first = field.places.front();
    switch (field.coding) {
    case Coding::Words: return image.word(first.at);
    case Coding::Power: return powerToShow(image.byte(first.at));
    case Coding::Time: return timeToShow(image.byte(first.at));
    default: return (image.byte(first.at) - first.bias) / field.scale;  // Bytes
    }
}

// Writes `value` as `field` keeps it; not for PulseRange, which the rule writes.
void write(const ImageField& field, double value, ParameterImage& image) {
    if (field.coding == Coding::Flags) {
        const std::uint8_t flags = image.byte(offset::kFlags);
        const std::uint8_t bits = field.patterns.at(static_cast<std::size_t>(value));
        const std::uint8_t flipped = (flags & field.mask) != bits ? field.flips : 0;
        image.setByte(offset::kFlags, ((flags & ~field.mask) | bits) ^ flipped);
        return;
    }
    for (const Place& place : field.places) {
        switch (field.coding) {
        case Coding::Words: image.setWord(place.at, static_cast<int>(value)); break;
        case Coding::Power: image.setByte(place.at, powerToStore(value)); break;
        case Coding::Time: image.setByte(place.at, timeToStore(value)); break;
        default: image.setByte(place.at, static_cast<int>(value) * field.scale + place.bias); break;  // Bytes
        }
    }
}

// The rules that span settings, and so belong to no one entry.
//
// The pulse-range mode. Narrow band, SSR and the standard range share the
// pulse limits (words 0 and 2). A store writes the limits of the one mode in
// force (narrow band, else SSR, else the standard position) and sets each
// box's Flags bit only for its own mode. A show takes the mode from the bits,
// narrow band winning, and the standard position from the upper limit only
// when neither bit is set; it unchecks one box before it checks the other,
// which the interlock would otherwise refuse.
void showPulseRange(Settings& settings, const ParameterImage& image) {
    const auto set = [&](Id id, double value) { settings = withChange(settings, id, value); };
    if (image.flag(FLAG_NARROW_BAND)) {
        set(Id::Ssr, 0);
        set(Id::NarrowBand, 1);
    } else if (image.flag(FLAG_SSR)) {
        set(Id::NarrowBand, 0);
        set(Id::Ssr, 1);
    } else {
        set(Id::Ssr, 0);
        set(Id::NarrowBand, 0);
        set(Id::StandardRange, standardPositionFor(image.word(offset::kUpperPulseLimit)));
    }
}

void storePulseRange(const Settings& settings, ParameterImage& image) {
    const PulseRangeMode mode = settings.checked(Id::NarrowBand) ? PulseRangeMode::NarrowBand
                                : settings.checked(Id::Ssr)      ? PulseRangeMode::Ssr
                                                                 : standardMode(settings.position(Id::StandardRange));
    image.setFlag(FLAG_NARROW_BAND, mode == PulseRangeMode::NarrowBand);
    image.setFlag(FLAG_SSR, mode == PulseRangeMode::Ssr);
    image.setWord(offset::kUpperPulseLimit, pulseLimits(mode).upper);
    image.setWord(offset::kLowerPulseLimit, pulseLimits(mode).lower);
}

// The overload levels are in force only while overload protection is: a show
// reads them only from an image with FLAG_OVERLOAD set (else they keep their
// values), a store writes them only while the switch is checked, and so the
// switch owns their bytes too.
bool isLevel(const Setting& entry) {
    return entry.kind == SettingKind::LevelTime || entry.kind == SettingKind::LevelPower;
}

// What the walks below leave to these rules.
bool leftToRules(const Setting& entry, bool overload) {
    return entry.image.coding == Coding::PulseRange || (isLevel(entry) && !overload);
}

// The order of a show. withChange plays each value out as the form's controls
// did, and a mode box's change rescales the angle: so the pulse range goes
// first, then every other setting in registry order, the angle read from the
// image having the last word. No other change touches another setting.
void show(Page page, Settings& settings, const ParameterImage& image) {
    if (page == Page::FamilyA) showPulseRange(settings, image);
    for (const Setting* entry : settingsOf(page))
        if (!leftToRules(*entry, image.flag(FLAG_OVERLOAD)))
            settings = withChange(settings, entry->id, read(entry->image, image));
}

void store(Page page, const Settings& settings, ParameterImage& image) {
    if (page == Page::FamilyA) storePulseRange(settings, image);
    for (const Setting* entry : settingsOf(page))
        if (!leftToRules(*entry, settings.checked(Id::Overload))) write(entry->image, settings[entry->id], image);
}

std::vector<ImageBits> fieldBits(const ImageField& field) {
    if (field.coding == Coding::PulseRange) {
        auto bits = fieldBits({.coding = Coding::Words,
                               .places = {{offset::kUpperPulseLimit}, {offset::kLowerPulseLimit}}});
        if (field.mask != 0) bits.push_back({offset::kFlags, field.mask});
        return bits;
    }
    if (field.coding == Coding::Flags) return {{offset::kFlags, static_cast<std::uint8_t>(field.mask | field.flips)}};
    std::vector<ImageBits> bits;
    for (const Place& place : field.places) {
        bits.push_back({place.at, 0xFF});
        if (field.coding == Coding::Words) bits.push_back({place.at + 1, 0xFF});
    }
    return bits;
}

}  // namespace

void ShowFamilyAParameters(Settings& settings, const ParameterImage& image) { show(Page::FamilyA, settings, image); }
void StoreFamilyAParameters(const Settings& settings, ParameterImage& image) { store(Page::FamilyA, settings, image); }
void ShowFamilyBParameters(Settings& settings, const ParameterImage& image) { show(Page::FamilyB, settings, image); }
void StoreFamilyBParameters(const Settings& settings, ParameterImage& image) { store(Page::FamilyB, settings, image); }

std::vector<ImageBits> ownedBits(const Setting& entry, const std::vector<Setting>& registry) {
    std::vector<ImageBits> bits = fieldBits(entry.image);
    if (entry.id == Id::Overload)
        for (const Setting& level : registry)
            if (isLevel(level)) {
                const auto levelBits = fieldBits(level.image);
                bits.insert(bits.end(), levelBits.begin(), levelBits.end());
            }
    return bits;
}

}  // namespace servoprog
