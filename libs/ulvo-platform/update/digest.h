#pragma once
// SHA-256 of update packages: hashed while they arrive, checked against the release's text
// (hexadecimal in either case), and checked again on a file already on disk.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::update::digest {

// Keeps the crypto library standing until the process ends, instead of tearing it down at exit
// while background work may still hash a file. Called once at start, before any digest.
void keep_crypto_until_exit();

class Sha256 {
 public:
  // Fails (never panics) where the crypto library cannot give a digest.
  static ulvo_base::Result<Sha256> start();
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(std::string_view bytes);
  // The digest; the state is used up.
  std::array<unsigned char, 32> finish();

 private:
  struct State;
  explicit Sha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Finishes the state and compares it with `expected`, ignoring ASCII case. Mismatch: "the file
// has sha256 {actual}, the release says {expected}".
ulvo_base::Status check_sha256(Sha256 state, std::string_view expected);

// Reads the file in 8 KiB pieces and checks its digest.
ulvo_base::Status verify_file_sha256(const std::filesystem::path& path, std::string_view expected);

}  // namespace ulvo_platform::update::digest
