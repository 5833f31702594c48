#pragma once
// Text from outside (a store shared by processes, a message off the network) as an error
// message or a log line quotes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace pk {

// Quoted, bytes outside printable ASCII (and the quote and backslash) as \xNN, and cut after
// `max` bytes ("..." after the quote says so), so that hostile text never reaches a log as it is.
std::string Shown(std::string_view text, std::size_t max = 24);

}  // namespace pk
