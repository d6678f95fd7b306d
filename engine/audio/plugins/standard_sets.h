// The plug-in library's registration: it hands the core the standard and
// the full plug-in lists (InstallStandardSets), and builds the basic
// mastering voice.
#pragma once

namespace qv::audio::core {
class PlugIn;
}

namespace qv::audio::plugins {

// Installs the lists once, before System::RegisterStandardRunTime.
void InstallPlugInSets();

}  // namespace qv::audio::plugins
