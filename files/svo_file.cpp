/*
 * Reads and writes .svo files. loadSvo reads at most one byte past an image and leaves the size
 * check to svoImage, which builds the ParameterImage. SvoWriter replaces a file through SafeFile,
 * writing the image first and committing after.
 */
#include "svo_file.h"

#include "base/regular_file.h"

#include <array>

namespace servoprog {

ParameterImage loadSvo(const std::filesystem::path& file) {
    RegularFile in(file);
    // The regular-file check comes first, so a FIFO gets its own message rather than an open
    // failure.
    if (in.status() == RegularFile::Status::NotRegular) throw FileError(notRegularMessage(file), file.string());
    if (!in.isOpen()) throw FileError("Cannot open file " + file.string(), file.string());

    // One byte more than an image tells a long file from a right one.
    std::array<std::uint8_t, kParameterImageSize + 1> buffer{};
    const long long got = in.read(buffer.data(), buffer.size());
    if (got < 0) throw FileError("Cannot read file " + file.string(), file.string());
    const auto count = static_cast<std::size_t>(got);
    // A long file stops at 96 bytes read, so the message uses its real size: a 100-byte file
    // reports 100. A short one, say 80 bytes, is reported by svoImage with 80.
    if (count > kParameterImageSize) throw FileError(svoSizeProblem(file, in.size()), file.string());
    return svoImage(std::span(buffer).first(count), file);
}

ParameterImage svoImage(std::span<const std::uint8_t> content, const std::filesystem::path& file) {
    if (content.size() != kParameterImageSize) throw FileError(svoSizeProblem(file, content.size()), file.string());
    return ParameterImage::fromBuffer(content);
}

std::string svoSizeProblem(const std::filesystem::path& file, std::uintmax_t size) {
    if (size == kParameterImageSize) return {};
    return "Cannot load " + file.string() + ": it holds " + std::to_string(size) +
           " bytes, a servo configuration file holds exactly 95";
}

SvoWriter::SvoWriter(std::filesystem::path target)
    : file_(std::make_unique<SafeFile>(std::move(target))) {}

SvoWriter::~SvoWriter() = default;

void SvoWriter::commit(const ParameterImage& image) {
    file_->write(image.bytes());
    // Only this step puts the written bytes under the target's name.
    file_->commit();
}

bool SvoWriter::commitNew(const ParameterImage& image) {
    file_->write(image.bytes());
    return file_->commitNew();
}

std::string withSvoSuffix(const std::string& name) {
    // Only the last part counts, and a leading dot too: ".profile" is returned unchanged.
    if (std::filesystem::path(name).filename().string().find('.') != std::string::npos) return name;
    return name + ".svo";
}

void saveSvo(const std::filesystem::path& file, const ParameterImage& image) {
    SvoWriter writer(file);
    writer.commit(image);
}

}  // namespace servoprog
