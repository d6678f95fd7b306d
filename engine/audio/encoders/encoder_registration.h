// Registration of the encoders with the System's encoder registry. The
// "Xas0" encoder is not registered; its descriptor can still be used
// directly.
#pragma once

namespace qv::audio::core {
class System;
}

namespace qv::audio::encoders {

// Call inside the System lock.
void RegisterEncoders(qv::audio::core::System* system);

}  // namespace qv::audio::encoders
