/*
 * Keeps one progress record per thread, built on first use.
 */
#include "vcl/Progress.h"

namespace vcl {

TThreadProgress& ThreadProgress() {
  static thread_local TThreadProgress progress;
  return progress;
}

}  // namespace vcl
