// The recording back end of the device layer: Direct3D 9 objects that keep
// every resource in CPU memory, log every call, enforce the Direct3D rules
// and fail on request. Unit tests of the graphics code run on it.
//
// A RecordingBackend owns the configuration, the log, the broken-rule list
// and the fault plan; every object it creates points back at it, so it must
// outlive them all. Not thread-safe, like a device made without
// D3DCREATE_MULTITHREADED.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/recording_config.h"
#include "platform/d3d9/recording_log.h"
#include "platform/d3d9/render_sink.h"

namespace d3d9 {

class RecordingDevice;

class RecordingBackend {
public:
    explicit RecordingBackend(RecordingConfig config);
    ~RecordingBackend();
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    // A new Direct3D 9 object with one reference.
    IDirect3D9* CreateDirect3D9();
    // Makes Direct3DCreate9 answer with this back end until destruction.
    void InstallAsFactory();

    // The machine; changes apply to later calls.
    RecordingConfig& Config() { return m_config; }
    CallLog& Log() { return m_log; }
    FaultPlan& Faults() { return m_faults; }
    const std::vector<Violation>& Violations() const { return m_violations; }
    // True when some broken rule of this kind was recorded.
    bool HasViolation(Rule rule) const;
    void ClearViolations() { m_violations.clear(); }

    // The recording view of a device this back end made, or null.
    static RecordingDevice* Inspect(IDirect3DDevice9* device);

    // The drawing back end told of every call that passed, or null.
    RenderSink* Sink() const { return m_sink; }
    void SetSink(RenderSink* sink) { m_sink = sink; }

    // Objects of this back end alive now (Direct3D objects, devices, resources).
    int LiveObjects() const { return m_liveObjects; }

    // For the objects of the back end.
    void AddViolation(Rule rule, Call call, std::string detail);
    void ObjectCreated() { ++m_liveObjects; }
    void ObjectDestroyed() { --m_liveObjects; }

private:
    RecordingConfig m_config;
    CallLog m_log;
    FaultPlan m_faults;
    std::vector<Violation> m_violations;
    int m_liveObjects = 0;
    bool m_installed = false;
    RenderSink* m_sink = nullptr;
};

}  // namespace d3d9
