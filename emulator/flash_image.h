// The virtual bootloader's 64 KiB flash: one byte per 16-bit address and a
// bitmap of the addresses programmed since the last erase (bit a % 64 of word
// a / 64). Programming costs O(bytes programmed), an erase clears the 1024
// bitmap words and leaves the byte values (unreadable until programmed
// again). Addresses wrap from 0xFFFF to 0x0000, as the bootloader's 16-bit
// address register does. A blank image (new, or moved from) holds no
// storage; the 72 KiB are allocated by the first program().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <span>

namespace servoprog {

class FlashImage {
public:
    static constexpr std::size_t kSize = 0x10000;

    FlashImage();
    FlashImage(const FlashImage& other);
    FlashImage& operator=(const FlashImage& other);
    FlashImage(FlashImage&& other) noexcept;
    FlashImage& operator=(FlashImage&& other) noexcept;
    ~FlashImage();

    // Programs bytes[i] at address + i, wrapping past 0xFFFF.
    void program(std::uint16_t address, std::span<const std::uint8_t> bytes);
    // Programs every byte `other` has programmed, leaving the rest as it is.
    void program(const FlashImage& other);
    void erase();

    bool programmed(std::uint16_t address) const;
    // The programmed byte; throws std::out_of_range for a blank address.
    std::uint8_t at(std::uint16_t address) const;
    // The number of programmed addresses.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Calls `visit` for each run of consecutive programmed addresses, lowest
    // first, cut into pieces of at most `maxLength` bytes. A run never wraps:
    // 0xFFFF and 0x0000 are the ends of two runs. The bytes stay valid until
    // the image next changes.
    void forEachRun(const std::function<void(std::uint16_t address, std::span<const std::uint8_t> bytes)>& visit,
                    std::size_t maxLength = kSize) const;

    friend bool operator==(const FlashImage& a, const FlashImage& b);
    // Programmed exactly at the map's addresses, with its values.
    friend bool operator==(const FlashImage& a, const std::map<std::uint16_t, std::uint8_t>& b);

private:
    static constexpr std::size_t kWords = kSize / 64;
    struct Cells {
        std::array<std::uint8_t, kSize> bytes;
        std::array<std::uint64_t, kWords> programmed;
    };

    // The first address at or after `from` whose programmed bit is `set`;
    // kSize when there is none.
    std::size_t next(std::size_t from, bool set) const;

    std::unique_ptr<Cells> cells_;  // null while nothing was ever programmed
    std::size_t count_ = 0;
};

// The runs as "{0100: AA55, FFFF: 01}", for test failure messages.
std::ostream& operator<<(std::ostream& out, const FlashImage& flash);

}  // namespace servoprog
