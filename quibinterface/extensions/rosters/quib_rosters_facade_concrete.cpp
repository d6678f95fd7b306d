// The rosters' binding facade; see quib_rosters_facade_concrete.h.
#include "quibinterface/extensions/rosters/quib_rosters_facade_concrete.h"

#include "quib/core/base/debug_report.h"

QuibRostersFacadeConcrete::~QuibRostersFacadeConcrete() {
    Quib::PrintText("QuibRostersFacadeConcrete::~QuibRostersFacadeConcrete()");
}
