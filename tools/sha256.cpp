/*
 * A stream buffer that feeds what is written to it into an OpenSSL SHA-256 context, gathering
 * short writes in a 64 KiB area first.
 */
#include "tools/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace pk::arena {

Sha256Buffer::Sha256Buffer() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is released here;
    // freeing null does nothing.
    EVP_MD_CTX_free(ctx_);
    throw std::runtime_error("OpenSSL offers no SHA-256 digest");
  }
  setp(area_, area_ + sizeof area_);
}

Sha256Buffer::~Sha256Buffer() { EVP_MD_CTX_free(ctx_); }

void Sha256Buffer::Drain() {
  const std::ptrdiff_t n = pptr() - pbase();
  if (n > 0 && !finished_) EVP_DigestUpdate(ctx_, pbase(), static_cast<std::size_t>(n));
  setp(area_, area_ + sizeof area_);
}

void Sha256Buffer::Add(std::string_view bytes) {
  // Gathered bytes must be hashed before these, or the digest would see them out of order.
  Drain();
  if (!finished_) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

Sha256Buffer::int_type Sha256Buffer::overflow(int_type c) {
  Drain();
  // The area was just emptied, so sputc finds room and does not come back here.
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize Sha256Buffer::xsputn(const char* s, std::streamsize n) {
  // Long pieces go straight in; short ones gather in the put area.
  if (n >= static_cast<std::streamsize>(sizeof area_ / 4)) {
    Add(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  return std::streambuf::xsputn(s, n);
}

int Sha256Buffer::sync() {
  Drain();
  return 0;
}

// A second call returns an empty string, because size stays 0 once finished_ is set.
std::string Sha256Buffer::Finish() {
  Drain();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!finished_) EVP_DigestFinal_ex(ctx_, digest, &size);
  finished_ = true;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace pk::arena
