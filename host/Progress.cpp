/*
 * Writes a percentage and the elapsed time to standard error and rewrites them in place. The
 * constructor decides whether the line is enabled, Update drops calls that come too early or too
 * often, and Show and Erase do the writing. A file-level pointer names the line that Clear acts
 * on.
 */
#include "host/Progress.h"

#include <windows.h>

#include <cstdio>

namespace vantorhost {
namespace {

// Not owned. The latest enabled line replaces an earlier one, and Finish and the destructor reset
// the pointer only if it is still theirs.
TProgressLine* active = nullptr;

uint64_t NowMs() { return GetTickCount64(); }

constexpr uint64_t kTerminalDelayMs = 1000;  // a terminal shows nothing for work shorter than this
constexpr uint64_t kIntervalMs = 250;         // between updates

}  // namespace

bool StdErrIsTerminal() {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) || GetFileType(h) == FILE_TYPE_CHAR;
}

TProgressLine::TProgressLine(const char* what, bool forced)
    : what_(what), forced_(forced), terminal_(StdErrIsTerminal()), enabled_(forced || terminal_) {
  start_ = last_ = NowMs();
  if (enabled_) active = this;
  if (forced_) Show(0);
}

TProgressLine::~TProgressLine() {
  // Work that ended by an error or an exception: nothing of the line stays.
  if (shown_) Erase();
  if (active == this) active = nullptr;
}

std::string TProgressLine::Text(const char* what, double fraction, double seconds) {
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(fraction >= 0)) fraction = 0;
  if (fraction > 1) fraction = 1;
  const long s = static_cast<long>(seconds);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %3d%%  %ld:%02ld elapsed", what, static_cast<int>(fraction * 100), s / 60,
                s % 60);
  return buf;
}

void TProgressLine::Update(uint64_t done, uint64_t total) {
  if (!enabled_) return;
  const uint64_t now = NowMs();
  if (now - last_ < kIntervalMs) return;
  if (!forced_ && now - start_ < kTerminalDelayMs) return;
  last_ = now;
  // A total of zero counts as complete and avoids dividing by zero.
  Show(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
}

void TProgressLine::Finish() {
  if (!enabled_) return;
  if (forced_) {
    Show(1);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // Keeps the destructor from erasing the line that was just completed.
    shown_ = false;
  } else if (shown_) {
    Erase();
  }
  if (active == this) active = nullptr;
}

void TProgressLine::Clear() {
  if (active && active->shown_) active->Erase();
}

void TProgressLine::Show(double fraction) {
  const std::string text = Text(what_, fraction, static_cast<double>(NowMs() - start_) / 1000);
  // Spaces cover what a longer previous text left.
  std::string line = "\r" + text;
  // After a text of 30 characters, one of 28 gets two spaces.
  if (text.size() < width_) line.append(width_ - text.size(), ' ');
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  width_ = text.size();
  shown_ = true;
}

void TProgressLine::Erase() {
  std::string blank = "\r";
  blank.append(width_, ' ');
  blank += '\r';
  std::fputs(blank.c_str(), stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace vantorhost
