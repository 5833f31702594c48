#pragma once
// SHA-256 (OpenSSL's) of everything written to a stream, for the behaviour signature.
//
//   Sha256Buffer digest;
//   std::ostream out(&digest);
//   out << "abc";
//   std::string hex = digest.Finish();   // "ba7816bf..." (64 hex digits)

#include <streambuf>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace pk::arena {

class Sha256Buffer final : public std::streambuf {
 public:
  // Throws std::runtime_error when OpenSSL cannot set up a digest.
  Sha256Buffer();
  ~Sha256Buffer() override;
  Sha256Buffer(const Sha256Buffer&) = delete;
  Sha256Buffer& operator=(const Sha256Buffer&) = delete;

  void Add(std::string_view bytes);
  // The digest of everything written, as lower-case hex. The buffer takes nothing after it.
  std::string Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Drain();

  evp_md_ctx_st* ctx_ = nullptr;
  bool finished_ = false;
  char area_[1 << 16];
};

}  // namespace pk::arena
