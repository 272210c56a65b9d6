/*
 * Writes the line and its newline, then flushes stdout.
 */
#include "tools/xprobe/ProbeLog.h"

#include <cstdio>

namespace xprobe {

void Log(const std::string& Line) {
  std::fputs(Line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace xprobe
