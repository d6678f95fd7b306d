// Registration of the codecs of this library with the System's decoder
// registry: the full list, and the reduced one that small titles use.
#pragma once

namespace qv::audio::core {
class System;
}

namespace qv::audio::decoders {

// Both are called inside the System lock.
void RegisterDecoders(qv::audio::core::System* system);
void RegisterReducedDecoders(qv::audio::core::System* system);

// Hands the core the standard decoder list (Xas1, Xas0, VL31, VL30) that
// System::RegisterStandardRunTime registers; once at start-up.
void InstallStandardDecoders();

}  // namespace qv::audio::decoders
