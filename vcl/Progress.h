// Per-thread progress reporting: long operations call ReportProgress, and whoever
// shows progress for that thread installs a handler.
#pragma once

#include "vcl/Events.h"
#include "vcl/System.h"

namespace vcl {

using TProgressEvent = TEvent<void(int Position, int Max)>;

struct TThreadProgress {
  TProgressEvent Handler;
  String Text;  // what is being done, shown beside the progress
};

// The calling thread's progress state.
TThreadProgress& ThreadProgress();

inline void ReportProgress(int position, int max) {
  auto& p = ThreadProgress();
  if (p.Handler) p.Handler(position, max);
}

}  // namespace vcl
