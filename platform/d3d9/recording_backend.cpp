// The recording back end: configuration, log, broken rules and faults.
#include "platform/d3d9/recording_backend.h"

#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/recording_device.h"
#include "platform/d3d9/recording_direct3d.h"

namespace d3d9 {

RecordingBackend::RecordingBackend(RecordingConfig config)
    : m_config(std::move(config)), m_log(m_config.logCapacity) {}

RecordingBackend::~RecordingBackend() {
    if (m_installed) SetDirect3DFactory(nullptr, nullptr);
}

IDirect3D9* RecordingBackend::CreateDirect3D9() { return new RecordingDirect3D(*this); }

void RecordingBackend::InstallAsFactory() {
    SetDirect3DFactory([](void* context) { return static_cast<RecordingBackend*>(context)->CreateDirect3D9(); },
                       this);
    m_installed = true;
}

bool RecordingBackend::HasViolation(Rule rule) const {
    for (const Violation& violation : m_violations) {
        if (violation.rule == rule) return true;
    }
    return false;
}

RecordingDevice* RecordingBackend::Inspect(IDirect3DDevice9* device) { return dynamic_cast<RecordingDevice*>(device); }

void RecordingBackend::AddViolation(Rule rule, Call call, std::string detail) {
    m_violations.push_back(Violation{rule, call, std::move(detail)});
}

}  // namespace d3d9
