// kiv_movie_scripts_tool: shows what a fuzz input of kiv_movie_scripts
// stands for, and writes the corpus seeds.
//   kiv_movie_scripts_tool show FILE    the decoded movie, schedule and what
//                                        each script does
//   kiv_movie_scripts_tool source FILE  the same with the scripts' assembler text
//   kiv_movie_scripts_tool seeds DIR    writes the seeds (script_movie_seeds.h)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/kiv_movie_scripts/script_movie.h"
#include "fuzz/kiv_movie_scripts/script_movie_seeds.h"

namespace {

using namespace kivfuzz;

// Character ids run the square first, then the sprites from 2, then the buttons: with two sprites,
// id 3 is "S1" and id 4 is "B0". Sprite and button names share one static string, so the returned
// pointer holds only until the next call; print one name per printf, as the callers do.
const char* CharacterName(const ScriptMovie& m, int32_t id) {
    static std::string name;
    if (id == kSquareId) return "square";
    name = id - 2 < m.sprites ? "S" + std::to_string(id - 2) : "B" + std::to_string(id - 2 - m.sprites);
    return name.c_str();
}

// Prints one line per frame, with its controls in stored order. The #n after an event or action is
// the stream number that Show later uses as a heading, so a reader can go from a control to its
// script.
void ShowTimeline(const ScriptMovie& m, const Timeline& timeline) {
    for (size_t f = 0; f < timeline.size(); ++f) {
        std::printf("  frame %zu:", f);
        for (const Control& c : timeline[f]) {
            switch (c.kind) {
                case ControlKind::kPlace:
                    std::printf(" place(%s at %d as '%s'%s%s", CharacterName(m, c.character), c.depth, c.name.c_str(),
                                c.replace ? ", replacing" : "", c.mask ? ", a mask" : "");
                    for (const auto& [event, stream] : c.clipActions) std::printf(", event 0x%x: #%d", event, stream);
                    std::printf(")");
                    break;
                case ControlKind::kRemove: std::printf(" remove(%d)", c.depth); break;
                case ControlKind::kAction: std::printf(" action(#%d)", c.stream); break;
                case ControlKind::kLabel: std::printf(" label(L%d)", c.label); break;
                case ControlKind::kInitAction:
                    std::printf(" init(%s: #%d)", CharacterName(m, c.character), c.stream);
                    break;
                case ControlKind::kPlaceText: std::printf(" place(text at %d as '%s')", c.depth, c.name.c_str()); break;
                case ControlKind::kCount: break;
            }
        }
        std::printf("\n");
    }
}

int Show(const char* path, bool full) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ScriptMovie m = DecodeScriptMovie(bytes.data(), bytes.size());
    std::printf("main timeline:\n");
    // Timeline 0 is the main one and sprite i has timeline 1 + i, hence the offset in the loop
    // below.
    ShowTimeline(m, m.timelines[0]);
    for (int i = 0; i < m.sprites; ++i) {
        std::printf("S%d:\n", i);
        ShowTimeline(m, m.timelines[static_cast<size_t>(1 + i)]);
    }
    for (size_t j = 0; j < m.buttons.size(); ++j) {
        std::printf("B%zu: shows", j);
        for (int32_t r : m.buttons[j].records) std::printf(" %s", CharacterName(m, r));
        // conditions and streams run in parallel: entry k of one belongs to entry k of the other.
        for (size_t k = 0; k < m.buttons[j].streams.size(); ++k) {
            std::printf(", on 0x%x: #%d", m.buttons[j].conditions[k], m.buttons[j].streams[k]);
        }
        std::printf("\n");
    }
    // Indexed by the StepKind value, so the names must keep the enum's order. The assertion below
    // catches a missing or extra name, but not two that changed places.
    static constexpr const char* kSteps[] = {"frame", "click",  "press",   "release",     "move",       "key",
                                             "wheel", "render", "deliver", "empty level", "load level", "collect"};
    static_assert(sizeof kSteps / sizeof kSteps[0] == static_cast<size_t>(StepKind::kCount));
    std::printf("schedule:");
    for (const Step& s : m.schedule) std::printf(" %s(%d)", kSteps[static_cast<int>(s.kind)], s.argument);
    std::printf("\n");
    if (full) {
        std::printf("%s", m.source.c_str());
        return 0;
    }
    // The operations' comments, functions indented.
    int stream = 0;
    std::string indent = "  ";
    // A "stream" line separates two scripts and does not open the first, so heading #0 is printed
    // before the loop: two such lines give #0, #1 and #2.
    std::printf("stream #0:\n");
    for (size_t at = 0; at < m.source.size();) {
        const size_t end = m.source.find('\n', at);
        const std::string line = m.source.substr(at, end - at);
        at = end + 1;
        if (line == "stream") {
            std::printf("stream #%d:\n", ++stream);
        } else if (line.rfind("definefunction", 0) == 0) {
            std::printf("%sfunction {\n", indent.c_str());
            indent += "  ";
        } else if (line == "endfunction") {
            // Shrinks before printing, so the brace lines up with its "function {". Each
            // endfunction has to follow its own definefunction, which added these two spaces.
            indent.resize(indent.size() - 2);
            std::printf("%s}\n", indent.c_str());
        } else if (line.rfind("; ", 0) == 0 && line.rfind("; spend", 0) != 0) {
            std::printf("%s%s\n", indent.c_str(), line.c_str() + 2);
        }
    }
    return 0;
}

// Writes one file per seed, named after it, so seed names must be unique or a later seed replaces
// an earlier one. The folder must exist already, since opening a stream creates no directories.
// The first failure ends the run and leaves the files written before it.
int WriteSeeds(const std::string& folder) {
    for (const Seed& seed : Seeds()) {
        const std::string path = folder + "/" + seed.name + ".bin";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Exits with 0 on success, 1 when a file cannot be opened or written, and 2 on wrong usage.
int main(int argc, char** argv) {
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "show") return Show(argv[2], false);
    if (command == "source") return Show(argv[2], true);
    if (command == "seeds") return WriteSeeds(argv[2]);
    std::fprintf(stderr, "usage: %s show FILE | source FILE | seeds DIR\n", argv[0]);
    return 2;
}
