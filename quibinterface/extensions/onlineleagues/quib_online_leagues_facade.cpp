/*
 * Defines the facade's destructor outside its header; the body prints a trace line.
 */
#include "quibinterface/extensions/onlineleagues/quib_online_leagues_facade.h"

#include "quib/core/base/debug_report.h"

QuibOnlineLeaguesFacadeConcrete::~QuibOnlineLeaguesFacadeConcrete() {
    Quib::PrintText("QuibOnlineLeaguesFacadeConcrete::~QuibOnlineLeaguesFacadeConcrete()\n");
}
