// The error of a failed system call: the user sees the system's own message,
// and the error remembers where in our code the call failed.
#include "app.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "saver_error.h"

namespace rollimar {
namespace {

TEST(ThrowLastErrorTest, KeepsTheSystemsMessageAndNamesTheFailedCall) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  const unsigned line = __LINE__ + 2;
  try {
    ThrowLastError();
  } catch (const SystemCallError& error) {
    EXPECT_EQ(error.what(), SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.where().line(), line);
    EXPECT_NE(std::string_view(error.where().function_name()).find("KeepsTheSystemsMessage"), std::string_view::npos)
        << error.where().function_name();
    // The program entry's last-chance box takes it as the program's error.
    EXPECT_NE(dynamic_cast<const SaverError*>(&error), nullptr);
    return;
  }
  ADD_FAILURE() << "nothing thrown";
}

TEST(ThrowLastErrorTest, MessageHasNoFullStopOrLineBreakOfItsOwn) {
  const std::string text = SystemErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace rollimar
