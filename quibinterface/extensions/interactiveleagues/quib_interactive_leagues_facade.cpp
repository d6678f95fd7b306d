/*
 * The destructor is defined out of line and prints a trace line before the bases are destroyed.
 */
#include "quibinterface/extensions/interactiveleagues/quib_interactive_leagues_facade.h"

#include "quib/core/base/debug_report.h"

QuibInteractiveLeaguesFacadeConcrete::~QuibInteractiveLeaguesFacadeConcrete() {
    Quib::PrintText("QuibInteractiveLeaguesFacadeConcrete::~QuibInteractiveLeaguesFacadeConcrete()\n");
}
