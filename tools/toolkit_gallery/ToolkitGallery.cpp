// toolkit_gallery FOLDER [PAGE...]: renders the toolkit's gallery pages (all, or the ones
// named) at every gallery resolution and writes each as FOLDER/toolkit-PAGE-PPI.png.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "platform/DSP_IPP.h"
#include "tools/png_out/PngOut.h"
#include "tools/toolkit_gallery/GalleryPage.h"

// Exits with 2 for a bad command line, 1 when the library is missing or a picture could not be
// written, and 0 otherwise.
int main(int argc, char** argv) {
  using namespace toolkit_gallery;
  if (argc < 2) {
    std::fprintf(stderr, "usage: toolkit_gallery FOLDER [PAGE...]\npages:");
    for (const auto& p : Pages()) std::fprintf(stderr, " %s", p.Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!vantor::LoadIPP()) {
    std::fprintf(stderr, "the signal-processing library dsp_ippv2.dll was not found\n");
    return 1;
  }
  const std::string folder = argv[1];
  std::vector<const TGalleryPage*> chosen;
  // All names are looked up before anything is rendered, so one misspelt page ends the run without
  // making the folder.
  for (int i = 2; i < argc; ++i) {
    const TGalleryPage* p = FindPage(argv[i]);
    if (!p) {
      std::fprintf(stderr, "unknown page: %s\n", argv[i]);
      return 2;
    }
    chosen.push_back(p);
  }
  if (chosen.empty())
    for (const auto& p : Pages()) chosen.push_back(&p);
  std::error_code made;
  // With an error_code the call does not throw; a folder that cannot be made shows up as failed
  // writes below.
  std::filesystem::create_directories(folder, made);
  int failed = 0;
  for (const auto* p : chosen) {
    for (int ppi : kGalleryPPIs) {
      const auto canvas = RenderPage(*p, ppi);
      const std::string path = folder + "/toolkit-" + p->Name + "-" + std::to_string(ppi) + ".png";
      if (pngout::WritePremultiplied(path, canvas->Pixels().data(), canvas->Width(), canvas->Height())) {
        std::printf("%s\n", path.c_str());
      } else {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        // A failed write does not stop the loop, so one run names every picture it could not
        // write.
        ++failed;
      }
    }
  }
  return failed ? 1 : 0;
}
