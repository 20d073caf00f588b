// The activity pages (River2 and the Learn spread) with their curricula and activity HUD pages.
#include "BookDemo.h"

namespace bookdemo {

void BuildActivities(Book&) {}

}  // namespace bookdemo
