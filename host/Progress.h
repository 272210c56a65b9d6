// A progress line on standard error for work that takes a while: the percentage done
// and the time elapsed, rewritten in place with a carriage return.
//
// On a terminal it appears only once the work has run for a second (short files stay
// quiet) and is erased when the work ends, so the summary stands alone. When asked
// for explicitly it is written wherever standard error goes, from 0 % on, and ends
// with a line break. At most a few updates a second are written either way.
//
// While a line is shown, Clear() erases it: the host's error messages call it so that
// an error never lands in the middle of a progress line.
#pragma once

#include <cstdint>
#include <string>

namespace vantorhost {

class TProgressLine {
 public:
  // `forced`: --progress was given. `what` leads the line ("processing").
  TProgressLine(const char* what, bool forced);
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // `done` of `total` units.
  void Update(uint64_t done, uint64_t total);
  // The work ended well: 100 % when forced, then the line is finished or erased.
  void Finish();

  // Erases the line of the progress shown now, if any.
  static void Clear();

  // The text of one update, e.g. "processing  42%  0:13 elapsed".
  static std::string Text(const char* what, double fraction, double seconds);

 private:
  void Show(double fraction);
  void Erase();

  const char* what_;
  bool forced_;
  bool terminal_;
  bool enabled_;
  bool shown_ = false;
  size_t width_ = 0;  // of the text last written
  uint64_t start_ = 0, last_ = 0;  // milliseconds
};

// True when the handle is a console or a character device (a terminal).
bool StdErrIsTerminal();

}  // namespace vantorhost
