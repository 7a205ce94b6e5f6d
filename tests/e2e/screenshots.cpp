// Makes the README's pictures through the end-to-end harness:
//   orva_screenshots DIR  →  DIR/first-start-uk.png, DIR/opened-en.png, DIR/refused-en.png
#include <cstdio>
#include <exception>
#include <iostream>

#include "session.hpp"
#include "window_view.hpp"

namespace fs = std::filesystem;
using namespace orva::e2e;

namespace {

// PNG without time stamps, so an unchanged window gives unchanged files.
void save_png(Session& s, const Image& img, const fs::path& file) {
    orva::test::TempDir tmp;
    const fs::path ppm = tmp.path() / "shot.ppm";
    if (!img.save_ppm(ppm)) {
        throw std::runtime_error("cannot write " + ppm.string());
    }
    // The picture goes through a PPM file because that is the format Image can write; the external
    // `convert` tool turns it into a PNG.
    const auto status = run_tool({"convert", ppm.string(), "-strip", "-define",
                                  "png:exclude-chunks=date,time", file.string()},
                                 s.x().environment());
    // An optional without a value also differs from 0, so a conversion that timed out is reported
    // as failed too.
    if (status != 0) {
        throw std::runtime_error("convert failed for " + file.string());
    }
    std::cout << file.string() << "\n";
}

// Waits until `condition` holds for a picture and the view read from it, then returns that
// picture. A wait that fails becomes an exception, so no picture of the wrong state is saved.
Image settled(Session& s, const std::function<bool(const Image&, const View&)>& condition,
              const char* what) {
    auto [img, ok] = s.wait_for([&](const Image& i) { return condition(i, read_view(i, 1.0)); });
    if (!ok) {
        throw std::runtime_error(std::string("the window never showed ") + what);
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orva_screenshots DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    try {
        fs::create_directories(dir);
        // The same string creates the safe and later opens it, so the two uses must stay equal.
        const std::string code = "Ґанок-їжак є 2024";
        {
            // This session has its own block, so it is destroyed before the second one starts.
            Session s;
            save_png(s,
                     settled(
                         s, [](const Image&, const View& v) { return v.cards.size() == 4; },
                         "the first start"),
                     dir / "first-start-uk.png");
        }
        Session s;
        switch_language(s, true);
        open_create_section(s);
        create_safe(s, code);
        // Only the wait matters here: the returned picture is dropped, and the condition looks for
        // the vault file, not at the window. The code is typed only after that file exists.
        settled(
            s, [&](const Image&, const View&) { return fs::exists(s.vault()); }, "a new safe");
        close_create_section(s);
        type_access_code(s, code);
        s.press("Return");
        s.park_pointer();
        save_png(
            s,
            settled(
                s, [](const Image&, const View& v) { return v.shows_opened(); }, "the opened safe"),
            dir / "opened-en.png");
        // Differs from the code the safe was created with, which leads to the refusal awaited
        // below.
        type_access_code(s, "x");
        click_open(s);
        save_png(
            s,
            settled(
                s, [](const Image&, const View& v) { return v.shows_refused(); }, "the refusal"),
            dir / "refused-en.png");
    } catch (const std::exception& e) {
        // Pictures saved before the failure stay in DIR; exit status 1 marks the set as
        // incomplete, while 2 means wrong usage.
        std::cerr << "screenshots: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
