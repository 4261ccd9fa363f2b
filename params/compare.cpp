/*
 * Builds an ImageDiff by showing both images into separate Settings through the family editor's
 * Show. Each setting of the family's page is compared by its printed text. Then every byte is
 * listed whose differing bits are not all covered by the bit masks of settings that printed
 * differently.
 */
#include "compare.h"

#include "setting_registry.h"
#include "settings_codec.h"

#include <array>

namespace servoprog {
namespace {

using Masks = std::array<std::uint8_t, kParameterImageSize>;

// Bytes differing in bits outside `explained`.
std::vector<ByteDifference> byteDifferences(const ParameterImage& a, const ParameterImage& b,
                                            const Masks& explained) {
    std::vector<ByteDifference> differences;
    // XOR gives the differing bits, and the complement of the mask drops the explained ones. For
    // example, 0x35 against 0x31 differs in 0x04, so the byte is listed unless bit 0x04 is
    // explained.
    for (std::size_t at = 0; at < kParameterImageSize; ++at)
        if (((a.byte(at) ^ b.byte(at)) & ~explained[at]) != 0)
            differences.push_back({at, a.byte(at), b.byte(at)});
    return differences;
}

ImageDiff compareOn(SettingPage page, const ParameterImage& a, const ParameterImage& b,
                    void (*show)(Settings&, const ParameterImage&)) {
    Settings shownA, shownB;
    show(shownA, a);
    show(shownB, b);
    ImageDiff diff;
    // Starts all zero, so only the bits of settings that print differently are excused. A setting
    // with equal text leaves its bits to the byte check.
    Masks explained{};
    for (const Setting* entry : settingsOf(page)) {
        std::string valueA = valueText(*entry, shownA[entry->id]);
        std::string valueB = valueText(*entry, shownB[entry->id]);
        if (valueA == valueB) continue;
        for (const ImageBits& bits : entry->bits) explained[bits.offset] |= bits.mask;
        diff.settings.push_back({std::string(entry->name), std::move(valueA), std::move(valueB),
                                 std::string(entry->unit)});
    }
    diff.bytes = byteDifferences(a, b, explained);
    return diff;
}

}  // namespace

ImageDiff compareFamilyA(const ParameterImage& a, const ParameterImage& b) {
    return compareOn(SettingPage::FamilyA, a, b, &ShowFamilyAParameters);
}

ImageDiff compareFamilyB(const ParameterImage& a, const ParameterImage& b) {
    return compareOn(SettingPage::FamilyB, a, b, &ShowFamilyBParameters);
}

ImageDiff compareBytes(const ParameterImage& a, const ParameterImage& b) {
    return {{}, byteDifferences(a, b, Masks{})};
}

}  // namespace servoprog
