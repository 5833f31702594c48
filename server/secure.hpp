#pragma once
// Secrets and chance for the match server: bytes from the system's secure random source, seat
// tokens, the hash kept of them, and their comparison in constant time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/face.hpp"

namespace pk::server {

// Fills the buffer from the kernel's random source (getrandom); aborts if it cannot, as a
// server without chance would hand out guessable tokens.
void SecureBytes(void* data, std::size_t size);

template <std::size_t N>
std::array<std::uint8_t, N> SecureArray() {
  std::array<std::uint8_t, N> a;
  SecureBytes(a.data(), a.size());
  return a;
}

std::uint32_t SecureU32();

// A new seat token (wire::IsToken).
std::string NewToken();
// A new room code (wire::IsRoomCode).
std::string NewRoomCode();

// What the server keeps of a token: its SHA-256 in hexadecimal.
std::string TokenHash(std::string_view token);
// Whether the token's hash is `hash`, in time that does not depend on where they differ.
bool TokenMatches(std::string_view token, std::string_view hash);

// A roll's outcome the players cannot foresee: the game's own roll (RollTarget) on a generator
// seeded afresh from the secure source for this roll alone.
Euler SecureRoll();

}  // namespace pk::server
