/*
 * Checks how errors are built, wrapped and worded, and that `Result` and `Status` tell success
 * from failure.
 */
#include "libs/ulvo-base/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace ulvo_base {
namespace {

TEST(Error, ChainListsEveryCauseAfterAColon) {
  Error inner(ErrorKind::NotFound, "no such file");
  // The second wrap names no kind, so the outer error keeps Other from the layer it wraps;
  // NotFound is found only two causes down.
  Error outer = inner.wrap(ErrorKind::Other, "cannot open /x/ulvo.log").wrap("start failed");
  EXPECT_EQ(outer.chain(), "start failed: cannot open /x/ulvo.log: no such file");
  EXPECT_EQ(outer.kind(), ErrorKind::Other);
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->cause()->kind(), ErrorKind::NotFound);
}

TEST(Error, OperatingSystemErrorsNameTheirCodeAndKind) {
  Error error = Error::from_errno(ENOENT);
  EXPECT_EQ(error.text(), "No such file or directory (os error 2)");
  EXPECT_EQ(error.kind(), ErrorKind::NotFound);
  EXPECT_EQ(error.os_code(), ENOENT);
  // A context given with the code goes before the system's message, and the code stays at the end.
  EXPECT_EQ(Error::from_errno(EACCES, "/etc/x").text(), "/etc/x: Permission denied (os error 13)");
}

TEST(Result, HoldsAValueOrAnError) {
  Result<int> good = 4;
  Result<int> bad = Error(ErrorKind::InvalidData, "bad");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "bad");
  Status done;
  EXPECT_TRUE(done.ok());
  Status failed = Error(ErrorKind::Other, "no");
  EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace ulvo_base
