/*
 * Splits a decrypted listing into lines and reads the hex pairs of its header, erase and data
 * record lines through hexPair. splitListing runs first, and the readers then take one line each,
 * so a malformed pair throws ConversionError to whoever checks the listing.
 */
#include "firmware_listing.h"

#include "hex_pair.h"

namespace servoprog {

FirmwareListing splitListing(std::string_view text) {
    FirmwareListing listing;
    // Only a NUL with some non-NUL byte after it sets cutAtLine. A NUL followed only by NUL
    // padding just ends the text.
    const std::size_t nul = text.find('\0');
    const bool cut = nul != std::string_view::npos && text.find_first_not_of('\0', nul) != std::string_view::npos;
    // When no NUL is found, nul is npos and substr keeps the whole text.
    text = text.substr(0, nul);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            listing.lines.emplace_back(text.substr(start));
            break;
        }
        listing.lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Skipping the LF of a CR LF keeps it from making an empty line, while "a\n\nb" still
        // gives "a", "", "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    if (cut) {
        // A NUL right after a line break starts a line of its own.
        const bool ownLine = text.empty() || text.back() == '\n' || text.back() == '\r';
        // "A\nB\0X" ends its kept text with "B", so cutAtLine is 1, the line B. "A\n\0X" ends with
        // a break, so cutAtLine is 1, the line that would follow A.
        listing.cutAtLine = ownLine ? listing.lines.size() : listing.lines.size() - 1;
    }
    return listing;
}

HeaderLine readHeaderLine(std::string_view line) {
    HeaderLine header;
    header.id1 = hexPair(line, 2);
    header.id2 = hexPair(line, 4);
    header.marked = line.find('@') != std::string_view::npos;
    return header;
}

bool isEraseLine(std::string_view line) { return line.find('$') != std::string_view::npos; }

std::array<std::uint8_t, 2> readEraseLine(std::string_view line) {
    // The pair at characters 2-3 is converted first, so a line bad in both pairs reports that one.
    const std::uint8_t first = hexPair(line, 2);
    return {first, hexPair(line, 4)};
}

bool isDataRecordLine(std::string_view line) {
    // substr(7, 2) is characters 8-9. The size check makes sure both exist before they are
    // compared.
    return line.find(':') != std::string_view::npos && line.size() >= 9 && line.substr(7, 2) == "00";
}

std::vector<std::uint8_t> readRecordBytes(std::string_view line) {
    std::vector<std::uint8_t> bytes;
    // An odd last character is dropped: "ABCDE" gives 2 pairs, at positions 2 and 4.
    const std::size_t pairs = line.empty() ? 0 : (line.size() - 1) / 2;
    bytes.reserve(pairs);
    for (std::size_t k = 0; k < pairs; ++k) bytes.push_back(hexPair(line, 2 * k + 2));
    return bytes;
}

}  // namespace servoprog
