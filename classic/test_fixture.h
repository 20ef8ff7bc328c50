// test_fixture.h -- a fresh Kelvo for each test: globals reset, a cutter, a still clock
#pragma once

#include <gtest/gtest.h>

#include "classic/_objects.h"
#include "classic/globvars.h"
#include "platform/clock.h"

namespace testing_kelvo {

class FreshGame : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetTimeSource(&clock);
    kelvo::ResetGlobals();
    kelvo::Cutter = cutter = new kelvo::Tresac;
  }
  void TearDown() override {
    delete kelvo::Rombes;
    delete kelvo::Cutter;
    kelvo::ResetGlobals();
    platform::SetTimeSource(nullptr);
  }

  platform::ManualClock clock;
  kelvo::Tresac* cutter = nullptr;
};

}  // namespace testing_kelvo
