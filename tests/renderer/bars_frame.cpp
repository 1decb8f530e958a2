// Renders one 1080p frame of the generated bars source through the renderer
// library's exports and writes its ten images, raw, into a folder:
//   renderer_bars_frame <folder>
// scripts/windows.sh runs it from the Linux and the Windows build and
// compares the files byte for byte.

#include "qrw_renderer_opencl.h"
#include "render_images.h"
#include "source_profile.h"
#include "test_pattern.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const qrw::ndi::SourceProfile* profile = qrw::ndi::findSourceProfile("Bars 1080p59.94");
    if (profile == nullptr) {
        std::fprintf(stderr, "no bars source\n");
        return 1;
    }
    const qrw::ndi::TestPattern pattern(*profile);
    std::vector<std::uint8_t> frame(pattern.frameBytes());
    pattern.render(0, frame);
    const auto width = static_cast<std::uint32_t>(profile->width);
    const auto height = static_cast<std::uint32_t>(profile->height);

    // File names in renderImages order.
    const char* const names[qrw::kRenderImageCount] = {"img_rgba",      "img_false_color", "wf_luma",       "wf_rgb",
                                                       "wf_rgb_parade", "wf_rgb_blacks",   "wf_yuv_parade", "sc_vector",
                                                       "sc_chroma",     "sc_diamond"};
    std::vector<std::vector<std::uint8_t>> images;
    images.reserve(qrw::kRenderImageCount);
    DstPointers dst{};
    for (const qrw::RenderImage& image : qrw::renderImages) {
        images.emplace_back(image.bytes(width, height), 0);
        dst.*image.member = images.back().data();
    }
    const std::uint32_t result =
        RenderPipeline(0, frame.data(), FrameSize{width, height}, qrw_rocl_pixfmt_uyvy_422, dst,
                       qrw_rocl_colorspace_bt709, MaskParams{}, PeakingParams{}, ZebraParams{});
    if (result != qrw_rocl_res_ok) {
        std::fprintf(stderr, "RenderPipeline answered %u\n", static_cast<unsigned>(result));
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::ofstream file(folder / (std::string(names[i]) + ".raw"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", names[i]);
            return 1;
        }
    }
    return 0;
}
