// A subclass of a final class queued at start-up stops the program when the
// registry starts: a process of its own.
#include "GEBase/Rflx/Rflx.h"

#include <gtest/gtest.h>

namespace {

class Closed : public rflx::RttiBind<Closed, rflx::RflxObject> {
  RFLX_CLASS(Closed)
};
class Opened : public rflx::RttiBind<Opened, Closed> {
  RFLX_CLASS(Opened)
};
RFLX_IMPLEMENT_CLASS_EX(Closed, rflx::RflxObject, "Closed", rflx::cf_final)
RFLX_IMPLEMENT_CLASS(Opened, Closed)

TEST(RflxFinalBase, QueuedSubclassOfAFinalClassStopsStartup) {
  EXPECT_DEATH(rflx::initialize(), "doaAutoRegister registerClass failed!");
}

}  // namespace
