// How long the host waits for each kind of reply report. A reply that does
// not arrive in time counts as a failed read; nothing is retried.
#pragma once

#include <chrono>

namespace servoprog {

// Identity queries and memory chunks: the adapter answers within a few ms.
inline constexpr std::chrono::milliseconds kIdentityReplyTimeout{500};
inline constexpr std::chrono::milliseconds kMemoryReplyTimeout{500};
// Bootloader replies: erasing a flash page takes far longer than a memory chunk.
inline constexpr std::chrono::milliseconds kBootReplyTimeout{5000};

// Pauses the protocol asks for.
inline constexpr std::chrono::milliseconds kChunkPause{25};
inline constexpr std::chrono::milliseconds kPollInterval{300};

}  // namespace servoprog
