#pragma once
// The server's log: one line an event on standard error, with the time. Tokens never reach it;
// text from clients reaches it only as the readers' escaped, shortened messages.

#include <string_view>

namespace pk::server {

void Log(std::string_view line);

}  // namespace pk::server
