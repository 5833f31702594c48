/*
 * Turns bytes from one getrandom loop, SecureBytes, into tokens, room codes and roll seeds, and
 * checks a token by hashing it again and comparing the two hexadecimal texts.
 */
#include "server/secure.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/random.hpp"
#include "wire/messages.hpp"

namespace pk::server {

void SecureBytes(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      // A signal came before any byte was written, so the same request is made again.
      if (errno == EINTR) continue;
      std::perror("pipkings-server: getrandom");
      std::abort();
    }
    // getrandom may give fewer bytes than asked, so the loop goes on from where it stopped.
    out += got;
    size -= static_cast<std::size_t>(got);
  }
}

std::uint32_t SecureU32() {
  std::uint32_t v = 0;
  SecureBytes(&v, sizeof v);
  return v;
}

std::string NewToken() { return wire::TokenFrom(SecureArray<wire::TOKEN_BYTES>()); }

std::string NewRoomCode() {
  // Some random bytes yield no code; fresh ones are drawn until they do.
  for (;;)
    if (auto code = wire::RoomCodeFrom(SecureArray<wire::ROOM_CODE_RANDOM_BYTES>())) return *code;
}

std::string TokenHash(std::string_view token) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
  return wire::HexOf(digest, sizeof digest);
}

bool TokenMatches(std::string_view token, std::string_view hash) {
  const std::string mine = TokenHash(token);
  // CRYPTO_memcmp reads mine.size() bytes from both sides, so a shorter hash would be read past
  // its end.
  if (hash.size() != mine.size()) return false;
  return CRYPTO_memcmp(mine.data(), hash.data(), mine.size()) == 0;
}

Euler SecureRoll() {
  Random random(SecureU32());
  return RollTarget(random);
}

}  // namespace pk::server
