// kivsample: writes the sample host's main movie, a 640 by 480 stage with a
// dark blue background, a square moving across it in a two-frame loop and a
// frame script that counts the loops in "ticks".
//
//   kivsample DIR    writes DIR/main.kiv (movie data) and DIR/main.kvc
//                    (constants); packed in that order, they are the
//                    archive's first two entries, as the runtime wants them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

constexpr const char* kFrameScript =
    "push \"ticks\"\n"
    "push \"ticks\"\n"
    "getvariable\n"
    "push 1\n"
    "add2\n"
    "setvariable\n";

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kivsample DIR\n");
        return 2;
    }
    KivAssembly actions;
    if (!KivAssemble(kFrameScript, actions)) {
        std::fprintf(stderr, "kivsample: %s\n", actions.error.c_str());
        return 1;
    }
    KivMovieBuilder builder(&actions);
    builder.SetStageSize(640, 480);
    const int32_t square = builder.AddShape(0, 64.0f);
    builder.SetMainFrames({
        {builder.BackgroundControl(0xFF102040u), builder.PlaceControl(1, square, "square"),
         builder.ActionControl(0)},
        {builder.MoveControl(1, 320.0f, 240.0f)},
    });
    const KivBuiltMovie movie = builder.Build();
    const std::string dir = argv[1];
    if (!Write(dir + "/main.kiv", movie.data) || !Write(dir + "/main.kvc", movie.constants)) {
        std::fprintf(stderr, "kivsample: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
