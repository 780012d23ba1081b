/*
 * Computes SHA-256 through OpenSSL's EVP interface and compares the result with hexadecimal text.
 * A Sha256 owns one OpenSSL context, which is started, fed piece by piece and finished once. Both
 * checks end in the same comparison: check_sha256 takes over a state its caller has already fed,
 * while verify_file_sha256 first reads a file from disk into a new one.
 */
#include "libs/ulvo-platform/update/digest.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::update::digest {

using ulvo_base::Error;
using ulvo_base::ErrorKind;

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  // Freeing a null context does nothing, so a State whose context could not be made is destroyed
  // like any other.
  ~State() { EVP_MD_CTX_free(context); }
};

// Takes effect only when it runs before OpenSSL's first initialisation, since that is when the
// exit handler is registered.
void keep_crypto_until_exit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}

ulvo_base::Result<Sha256> Sha256::start() {
  auto state = std::make_unique<State>();
  state->context = EVP_MD_CTX_new();
  if (!state->context || EVP_DigestInit_ex(state->context, EVP_sha256(), nullptr) != 1)
    return Error(ErrorKind::Other, "sha256 cannot start");
  return Sha256(std::move(state));
}

Sha256::Sha256() {
  auto started = start();
  if (!started) ulvo_base::fatal("sha256 cannot start");
  state_ = std::move(started->state_);
}
// Defaulted here because State is complete only in this file, and unique_ptr needs the whole type
// to delete it.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()); }

std::array<unsigned char, 32> Sha256::finish() {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  return digest;
}

ulvo_base::Status check_sha256(Sha256 state, std::string_view expected) {
  auto digest = state.finish();
  std::string actual = ulvo_base::hex_lower(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  // The lengths must be compared first: std::equal reads as many characters from `expected` as
  // `actual` has, which is 64.
  bool same = actual.size() == expected.size() &&
              std::equal(actual.begin(), actual.end(), expected.begin(),
                         [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  if (!same)
    return Error(ErrorKind::InvalidData, fmt::format("the file has sha256 {}, the release says {}", actual, expected));
  return {};
}

ulvo_base::Status verify_file_sha256(const std::filesystem::path& path, std::string_view expected) {
  auto opened = ulvo_base::open_regular_file(path, O_RDONLY);
  if (!opened) return opened.error().wrap(fmt::format("cannot open {}", path.string()));
  const int fd = *opened;
  Sha256 state;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the read's error is kept first.
      int saved = errno;
      ::close(fd);
      return Error::from_errno(saved).wrap(fmt::format("cannot read {}", path.string()));
    }
    if (n == 0) break;
    state.update(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return check_sha256(std::move(state), expected);
}

}  // namespace ulvo_platform::update::digest
