#include "compare.h"

#include "codec.h"
#include "setting_table.h"

#include <array>

namespace servoprog {
namespace {

using Masks = std::array<std::uint8_t, kParameterImageSize>;

// Bytes differing in bits outside `explained`.
std::vector<ByteDifference> byteDifferences(const ParameterImage& a, const ParameterImage& b,
                                            const Masks& explained) {
    std::vector<ByteDifference> differences;
    for (std::size_t at = 0; at < kParameterImageSize; ++at)
        if (((a.byte(at) ^ b.byte(at)) & ~explained[at]) != 0)
            differences.push_back({at, a.byte(at), b.byte(at)});
    return differences;
}

template <class Editor>
ImageDiff compareIn(const ParameterImage& a, const ParameterImage& b, const std::vector<EditorSetting<Editor>>& table,
                    void (*show)(Editor&, const ParameterImage&)) {
    Editor editorA, editorB;
    show(editorA, a);
    show(editorB, b);
    ImageDiff diff;
    Masks explained{};
    for (const auto& setting : table) {
        std::string valueA = settingValueText(editorA, setting);
        std::string valueB = settingValueText(editorB, setting);
        if (valueA == valueB) continue;
        for (const ImageBits& bits : setting.storedInto) explained[bits.offset] |= bits.mask;
        diff.settings.push_back({std::string(setting.name), std::move(valueA), std::move(valueB),
                                 std::string(setting.unit)});
    }
    diff.bytes = byteDifferences(a, b, explained);
    return diff;
}

}  // namespace

ImageDiff compareFamilyA(const ParameterImage& a, const ParameterImage& b) {
    return compareIn(a, b, familyASettings(), &ShowFamilyAParameters);
}

ImageDiff compareFamilyB(const ParameterImage& a, const ParameterImage& b) {
    return compareIn(a, b, familyBSettings(), &ShowFamilyBParameters);
}

ImageDiff compareBytes(const ParameterImage& a, const ParameterImage& b) {
    return {{}, byteDifferences(a, b, Masks{})};
}

}  // namespace servoprog
