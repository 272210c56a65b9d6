// The probe's event log: one line per event on standard output, flushed at once, so a
// driver reading the pipe sees each event as it happens.
#pragma once

#include <string>

namespace xprobe {

void Log(const std::string& Line);

}  // namespace xprobe
