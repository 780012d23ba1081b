/*
 * Checks digests against known SHA-256 sums, from memory and from disk, and runs a separate
 * program to see how a process ends while one of its threads still hashes.
 */
#include "libs/ulvo-platform/update/digest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fork_child.h"

#include "tests/support/temp_dir.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::update::digest {
namespace {

// SHA-256 of "abc".
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A program that ends while a background thread hashes a file ends as it means to: the crypto
// library stays standing until the process is gone, and a digest that cannot start is an error
// of that read, never a panic.
TEST(UpdateDigest, AnExitWhileAThreadHashesEndsTheProcessCleanly) {
  // Whether the exit meets the thread in the middle of a hash is a matter of timing, so ten rounds
  // give it more chances.
  for (int round = 0; round < 10; ++round) {
    const pid_t child = ulvo_test::fork_child([] {
      ::execl(ULVO_DIGEST_EXIT_PEER, ULVO_DIGEST_EXIT_PEER, nullptr);
      // execl returns only when it fails, so 127 marks a peer that could not be started.
      return 127;
    });
    const int status = ulvo_test::wait_child(child);
    // A crash shows as an end by signal, which has no exit status to read; hence this check comes
    // first.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(UpdateDigest, AStartedDigestIsTheSameAsAConstructedOne) {
  auto started = Sha256::start();
  ASSERT_TRUE(started);
  Sha256 made;
  started->update("abc");
  made.update("abc");
  EXPECT_EQ(started->finish(), made.finish());
}

TEST(UpdateDigest, WritesLowerCaseHexWithLeadingZeros) {
  // The explicit length is needed because the first byte is zero, where a plain C string would
  // end. Byte 0x0f must give "0f", not "f".
  EXPECT_EQ(ulvo_base::hex_lower(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(ulvo_base::hex_lower(""), "");
}

TEST(UpdateDigest, ComparesIgnoringCase) {
  Sha256 lower;
  lower.update("abc");
  EXPECT_TRUE(check_sha256(std::move(lower), kAbc).ok());

  std::string upper = kAbc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Feeding "a" and then "bc" must give the sum of "abc": how the input is split does not count.
  Sha256 pieces;
  pieces.update("a");
  pieces.update("bc");
  EXPECT_TRUE(check_sha256(std::move(pieces), upper).ok());

  Sha256 other;
  other.update("abd");
  auto mismatch = check_sha256(std::move(other), kAbc);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_TRUE(mismatch.error().text().starts_with("the file has sha256 "));
  EXPECT_TRUE(mismatch.error().text().ends_with(std::string(", the release says ") + kAbc));

  // 63 of the 64 digits match, but a matching prefix is not enough.
  Sha256 shorter;
  shorter.update("abc");
  EXPECT_FALSE(check_sha256(std::move(shorter), std::string(kAbc).substr(0, 63)).ok());
}

TEST(UpdateDigest, VerifiesAFileOnDisk) {
  ulvo_test::TempDir dir;
  ulvo_test::write_file(dir / "pkg", "abc");
  EXPECT_TRUE(verify_file_sha256(dir / "pkg", kAbc).ok());
  ulvo_test::write_file(dir / "pkg", "abd");
  EXPECT_FALSE(verify_file_sha256(dir / "pkg", kAbc).ok());
  // A file that cannot be opened has its own error, distinct from a sum that differs.
  auto missing = verify_file_sha256(dir / "none", kAbc);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "cannot open " + (dir / "none").string());
  EXPECT_EQ(missing.error().kind(), ulvo_base::ErrorKind::NotFound);
}

}  // namespace
}  // namespace ulvo_platform::update::digest
