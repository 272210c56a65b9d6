// raster_gallery FOLDER [SCENE...]: renders the rasterizer's gallery scenes (all, or the
// ones named) and writes each as FOLDER/raster-NAME.png.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/raster_gallery/GalleryScenes.h"
#include "tools/png_out/PngOut.h"

// Looks up every requested scene before rendering any, so one unknown name ends the run with
// status 2 and no picture written. A file that cannot be written is reported and counted while the
// remaining scenes still go ahead, and the run then ends with 1.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: raster_gallery FOLDER [SCENE...]\nscenes:");
    for (const auto& s : raster_gallery::Scenes()) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::string folder = argv[1];
  std::vector<const raster_gallery::Scene*> chosen;
  for (int i = 2; i < argc; ++i) {
    const raster_gallery::Scene* s = raster_gallery::FindScene(argv[i]);
    if (!s) {
      std::fprintf(stderr, "unknown scene: %s\n", argv[i]);
      return 2;
    }
    chosen.push_back(s);
  }
  // Naming no scene selects all of them; the loop binds by reference so that the stored pointers
  // refer to the list's own elements, not to copies.
  if (chosen.empty())
    for (const auto& s : raster_gallery::Scenes()) chosen.push_back(&s);
  int failed = 0;
  for (const auto* s : chosen) {
    std::string path = folder + "/raster-" + s->name + ".png";
    if (pngout::WritePremultiplied(path, raster_gallery::Render(*s).data(), s->width, s->height)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
