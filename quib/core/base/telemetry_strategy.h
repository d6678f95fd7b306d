// The host's telemetry strategy (game facade slot 11): told when the
// telemetry data should be saved; the host then asks the logger for it.
#pragma once

namespace Quib {

class TelemetryStrategy {
  public:
    virtual void DataReadyForSave() = 0;
    virtual ~TelemetryStrategy() = default;
};

}  // namespace Quib
