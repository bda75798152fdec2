#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage() {
    std::puts(
        "usage: kickrun [options]\n"
        "  --help            show this text\n"
        "  --data-dir DIR    where saved data lives (default: a per-user folder)\n"
        "  --headless        run the loop without a window");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            usage();
            return 0;
        } else if (!std::strcmp(argv[i], "--data-dir") && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else {
            std::fprintf(stderr, "kickrun: unknown option '%s'\n", argv[i]);
            usage();
            return 2;
        }
    }
    (void)headless;
    return 0;
}
