// The session door's own rules.
#include "app/session.hpp"

#include <gtest/gtest.h>

#include "app/headercontrols.hpp"

namespace {

// The page bar's y for each page chooses that page.
TEST(PageBar, EveryPageHasItsY) {
  for (int16_t page = 0; page < pageCount; ++page) {
    EXPECT_EQ(pageBarPage(sessionPageBarY(page)), page);
  }
}

}  // namespace
