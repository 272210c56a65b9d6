// dib_gallery FOLDER [SCENE...]: renders the gallery scenes of the bitmap primitives (all, or the
// ones named) and writes each as FOLDER/dib-NAME.png.
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "platform/DSP_IPP.h"
#include "tools/dib_gallery/DibScenes.h"

namespace {

bool WritePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
  std::vector<unsigned char> rgba(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    uint32_t p = px[i], a = p >> 24;
    auto un = [a](uint32_t c) { return a ? static_cast<unsigned char>((c * 255 + a / 2) / a) : 0; };
    rgba[i * 4 + 0] = un((p >> 16) & 255);
    rgba[i * 4 + 1] = un((p >> 8) & 255);
    rgba[i * 4 + 2] = un(p & 255);
    rgba[i * 4 + 3] = static_cast<unsigned char>(a);
  }
  return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace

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
    if (WritePng(path, dib_gallery::Render(*s), s->Width, s->Height)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
