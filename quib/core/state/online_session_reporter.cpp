// The process-wide online-session reporter; see online_session_reporter.h.
#include "quib/core/state/online_session_reporter.h"

namespace Quib {
namespace {
OnlineSessionReporter gBuiltIn;
OnlineSessionReporter* gReporter = &gBuiltIn;
}  // namespace

OnlineSessionReporter* GetOnlineSessionReporter() { return gReporter; }
void SetOnlineSessionReporter(OnlineSessionReporter* reporter) { gReporter = reporter != nullptr ? reporter : &gBuiltIn; }

}  // namespace Quib
