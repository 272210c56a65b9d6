// dib_gallery FOLDER [SCENE...]: renders the gallery scenes of the bitmap primitives (all, or the
// ones named) and writes each as FOLDER/dib-NAME.png.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/DSP_IPP.h"
#include "tools/dib_gallery/DibScenes.h"
#include "tools/png_out/PngOut.h"

// Exit code 2 means bad arguments, 1 a missing library or at least one picture not written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dib_gallery FOLDER [SCENE...]\nscenes:");
    for (const auto& s : dib_gallery::Scenes()) std::fprintf(stderr, " %s", s.Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!vantor::LoadIPP()) {
    std::fprintf(stderr, "the signal-processing library dsp_ippv2.dll was not found\n");
    return 1;
  }
  std::string folder = argv[1];
  // All names are resolved before anything is rendered, so a misspelt third name ends the run with
  // no picture written. The pointers refer into the static list behind Scenes(), which outlives
  // them.
  std::vector<const dib_gallery::TScene*> chosen;
  for (int i = 2; i < argc; ++i) {
    const dib_gallery::TScene* s = dib_gallery::FindScene(argv[i]);
    if (!s) {
      std::fprintf(stderr, "unknown scene: %s\n", argv[i]);
      return 2;
    }
    chosen.push_back(s);
  }
  if (chosen.empty())
    for (const auto& s : dib_gallery::Scenes()) chosen.push_back(&s);
  int failed = 0;
  for (const auto* s : chosen) {
    std::string path = folder + "/dib-" + s->Name + ".png";
    // The vector from Render is a temporary that lives until this whole condition is evaluated, so
    // data() stays valid during the write. A failure is counted and later scenes still run.
    if (pngout::WritePremultiplied(path, dib_gallery::Render(*s).data(), s->Width, s->Height)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
