// The mini-game pages of the Play spread and their configuration.
#include "BookDemo.h"

namespace bookdemo {

void BuildMiniGames(Book&) {}

}  // namespace bookdemo
