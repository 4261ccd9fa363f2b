/*
 * Holds a sparse flash image: cells_ keeps a byte array and a bitmap of programmed addresses,
 * allocated on the first program(), and count_ counts the set bits. Erasing clears only the
 * bitmap; stale bytes stay but are never read. Runs of consecutive programmed addresses, found by
 * scanning the bitmap word by word, drive merging, comparison and printing.
 */
#include "flash_image.h"

#include "base/hex_text.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

namespace servoprog {

FlashImage::FlashImage() = default;
FlashImage::~FlashImage() = default;

FlashImage::FlashImage(const FlashImage& other)
    : cells_(other.cells_ ? std::make_unique<Cells>(*other.cells_) : nullptr), count_(other.count_) {}

FlashImage& FlashImage::operator=(const FlashImage& other) {
    if (this != &other) {
        if (!other.cells_) {
            cells_.reset();
        } else if (cells_) {
            *cells_ = *other.cells_;
        } else {
            cells_ = std::make_unique<Cells>(*other.cells_);
        }
        count_ = other.count_;
    }
    return *this;
}

FlashImage::FlashImage(FlashImage&& other) noexcept
    : cells_(std::move(other.cells_)), count_(std::exchange(other.count_, 0)) {}

FlashImage& FlashImage::operator=(FlashImage&& other) noexcept {
    cells_ = std::move(other.cells_);
    count_ = std::exchange(other.count_, 0);
    return *this;
}

void FlashImage::program(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!cells_) cells_ = std::make_unique<Cells>();  // value-initialised: all blank
    std::uint16_t at = address;
    for (std::uint8_t byte : bytes) {
        cells_->bytes[at] = byte;
        // Address 130 is bit 2 of word 2; count_ grows only when the bit was clear, so
        // reprogramming an address does not count twice.
        std::uint64_t& word = cells_->programmed[at / 64];
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        if (!(word & bit)) {
            word |= bit;
            ++count_;
        }
        ++at;  // wraps at 0xFFFF by its type
    }
}

void FlashImage::program(const FlashImage& other) {
    // Only other's programmed runs are copied; addresses blank in other keep what this image
    // holds.
    other.forEachRun([this](std::uint16_t address, std::span<const std::uint8_t> bytes) { program(address, bytes); });
}

void FlashImage::erase() {
    // The bytes stay, but with their bits cleared they read as blank.
    if (cells_) cells_->programmed.fill(0);
    count_ = 0;
}

bool FlashImage::programmed(std::uint16_t address) const {
    return cells_ && (cells_->programmed[address / 64] >> (address % 64) & 1) != 0;
}

std::uint8_t FlashImage::at(std::uint16_t address) const {
    if (!programmed(address)) throw std::out_of_range("flash address " + std::to_string(address) + " is blank");
    return cells_->bytes[address];
}

// Returns the first address at or after `from` whose bit equals `set`, or kSize; with bits set
// from 72 on, from 70 returns 72. Needs cells_ to exist.
std::size_t FlashImage::next(std::size_t from, bool set) const {
    while (from < kSize) {
        std::uint64_t word = cells_->programmed[from / 64];
        if (!set) word = ~word;
        word >>= from % 64;
        if (word != 0) return from + static_cast<std::size_t>(std::countr_zero(word));
        from = (from / 64 + 1) * 64;
    }
    return kSize;
}

void FlashImage::forEachRun(const std::function<void(std::uint16_t, std::span<const std::uint8_t>)>& visit,
                            std::size_t maxLength) const {
    // A nonzero count_ means cells_ exists, which next() needs.
    if (count_ == 0 || maxLength == 0) return;
    for (std::size_t start = next(0, true); start < kSize; start = next(start, true)) {
        // Long runs are split: programmed 0..99 with maxLength 59 visits 0..58, then 59..99.
        const std::size_t end = std::min(next(start, false), start + maxLength);
        visit(static_cast<std::uint16_t>(start), std::span<const std::uint8_t>(&cells_->bytes[start], end - start));
        start = end;
    }
}

bool operator==(const FlashImage& a, const FlashImage& b) {
    if (a.count_ != b.count_) return false;
    if (a.count_ == 0) return true;
    // With equal bitmaps only the programmed bytes need comparing; stale bytes at blank addresses
    // do not count.
    if (a.cells_->programmed != b.cells_->programmed) return false;
    bool same = true;
    a.forEachRun([&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
        same = same && std::equal(bytes.begin(), bytes.end(), b.cells_->bytes.begin() + address);
    });
    return same;
}

bool operator==(const FlashImage& a, const std::map<std::uint16_t, std::uint8_t>& b) {
    // Equal sizes plus every map entry programmed with the same value mean the programmed sets
    // match exactly.
    if (a.size() != b.size()) return false;
    for (const auto& [address, value] : b)
        if (!a.programmed(address) || a.at(address) != value) return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const FlashImage& flash) {
    out << '{';
    const char* separator = "";
    flash.forEachRun([&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
        // Each run prints as its address in two big-endian bytes, then its bytes, both through
        // bytesToHex.
        const std::uint8_t where[] = {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
        out << separator << bytesToHex(where) << ": " << bytesToHex(bytes);
        separator = ", ";
    });
    return out << '}';
}

}  // namespace servoprog
