// The archive a user downloads, kept as a user keeps it: unpacked into a
// folder of its own and run on a system without the libraries it carries or
// links in, unpacked again over a folder that holds a safe, and put in the
// menu with the command its README gives.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "failure_picture.hpp"
#include "files.hpp"
#include "process.hpp"
#include "session.hpp"
#include "temp_dir.hpp"
#include "vaults.hpp"
#include "window_view.hpp"

namespace orva::e2e {
namespace {

namespace fs = std::filesystem;

// The folder the archive unpacks into: the same for every version.
constexpr const char* FOLDER = "orva";

std::map<std::string, std::string> tool_environment() {
    return {{"PATH", environment_value("PATH", "/usr/bin:/bin")}};
}

// Unpacks the bundle into `into`, over whatever is there; the folder it holds.
fs::path unpack(const fs::path& into) {
    EXPECT_EQ(run_tool({"tar", "-xzf", ORVA_BUNDLE, "-C", into.string()}, tool_environment()), 0)
        << "could not unpack " << ORVA_BUNDLE;
    return into / FOLDER;
}

// Every file and link below `folder`, relative to it, sorted.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory() || entry.is_symlink()) {
            files.push_back(entry.path().lexically_relative(folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The system's own copies of the libraries the bundle must not need: every
// file in the loader's usual folders whose name starts with one of
// `prefixes`, links followed.
std::vector<fs::path> system_copies(const std::vector<std::string>& prefixes) {
    std::vector<fs::path> copies;
    for (const char* dir : {"/lib", "/lib64", "/usr/lib", "/usr/lib64", "/usr/local/lib",
                            "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            const bool wanted = std::any_of(prefixes.begin(), prefixes.end(),
                                            [&](const auto& p) { return name.rfind(p, 0) == 0; });
            if (wanted && entry.is_regular_file()) {
                copies.push_back(fs::canonical(entry.path()));
            }
        }
    }
    std::sort(copies.begin(), copies.end());
    copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
    return copies;
}

// Whether this process may make a private mount namespace (root, as in CI).
bool can_hide_files() {
    return ::geteuid() == 0 && run_tool({"unshare", "-m", "true"}, tool_environment()) == 0;
}

// A command that runs `program` in a private mount namespace in which each of
// `hidden` reads as an empty file, so the loader can load none of them.
std::vector<std::string> with_hidden(const std::vector<fs::path>& hidden, const fs::path& program) {
    std::vector<std::string> command = {
        "unshare",
        "-m",
        "--",
        "sh",
        "-c",
        "program=$1; shift; for f; do mount --bind /dev/null \"$f\" || exit 125; done; "
        "exec \"$program\"",
        "sh",
        program.string()};
    for (const fs::path& file : hidden) {
        command.push_back(file.string());
    }
    return command;
}

// Opens the safe in the running window with `code`: whether the window shows
// its working configuration.
bool opens_in_window(Session& s, const std::string& code) {
    type_access_code(s, code);
    s.press("Return");
    s.park_pointer();
    auto [img, opened] =
        s.wait_for([](const Image& i) { return read_view(i, 1.0).shows_opened(); });
    keep_picture(img);
    return opened;
}

// The archive holds one folder without a version, with the program, the GLFW
// 3.4 it carries, a notice beside each library, the user's README and the desktop
// entry; and the program runs from there where the system's GLFW, libsodium
// and stb cannot be loaded, and creates and opens its safe in that folder.
TEST(Bundle, RunsWithoutTheSystemsGlfwSodiumAndStbAndKeepsItsSafeInItsFolder) {
    if (!can_hide_files()) {
        GTEST_SKIP() << "hiding the system's libraries needs root and a private mount "
                        "namespace (unshare -m)";
    }
    const std::vector<fs::path> hidden = system_copies({"libglfw.so", "libsodium.so", "libstb.so"});
    ASSERT_TRUE(std::any_of(hidden.begin(), hidden.end(), [](const fs::path& p) {
        return p.filename().string().rfind("libglfw.so", 0) == 0;
    })) << "the system's GLFW, which the build links, was not found";
    // The build tree's program uses the system's libraries: hidden, the loader
    // stops it (status 127) before it looks for a display.
    EXPECT_EQ(run_tool(with_hidden(hidden, built_program()), tool_environment()), 127)
        << "the libraries were not hidden";

    const test::TempDir dir;
    const fs::path folder = unpack(dir.path());
    EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{
                                           "orva/LICENSE-imgui.txt",
                                           "orva/LICENSE-libsodium.txt",
                                           "orva/LICENSE-stb.txt",
                                           "orva/README.md",
                                           "orva/install-desktop-entry",
                                           "orva/lib/LICENSE-glfw.txt",
                                           "orva/lib/libglfw.so.3",
                                           "orva/orva",
                                           "orva/orva.desktop",
                                       }));
    EXPECT_NE(test::read_text(folder / "LICENSE-imgui.txt").find("Omar Cornut"), std::string::npos);
    EXPECT_NE(test::read_text(folder / "LICENSE-libsodium.txt").find("Frank Denis"),
              std::string::npos);
    EXPECT_NE(test::read_text(folder / "lib/LICENSE-glfw.txt").find("Camilla"), std::string::npos);
    // The GLFW carried is 3.4 (Debian 13's), which has Wayland: it has 3.4's calls.
    EXPECT_EQ(run_tool({"sh", "-c", "objdump -T \"$0\" | grep -qw glfwGetPlatform",
                        (folder / "lib/libglfw.so.3").string()},
                       tool_environment()),
              0)
        << "the bundle carries a GLFW older than 3.4";

    Session s({.app_folder = folder, .command = with_hidden(hidden, folder / "orva")});
    const std::string code = "from the bundle";
    open_create_section(s);
    create_safe(s, code);
    ASSERT_TRUE(wait_until([&] { return fs::exists(folder / "vault.bin"); }, 5s))
        << "no vault.bin beside the unpacked program";
    EXPECT_TRUE(test::opens_with(folder / "vault.bin", code));
    close_create_section(s);
    EXPECT_TRUE(opens_in_window(s, code)) << "the unpacked program did not open its safe";
}

// A new version unpacks over the old folder: the archive holds no vault.bin,
// so the safe stays as it was and the program unpacked over it opens it.
TEST(Bundle, UnpackedAgainOverItsFolderKeepsTheSafe) {
    const test::TempDir dir;
    const fs::path folder = unpack(dir.path());
    const std::string code = "kept over an upgrade";
    test::write_file(folder / "vault.bin",
                     test::seal_vault(code, test::as_bytes("the configuration kept")));
    const auto before = test::read_file(folder / "vault.bin");

    ASSERT_EQ(unpack(dir.path()), folder);
    EXPECT_EQ(test::read_file(folder / "vault.bin"), before);
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        top.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(top, std::vector<std::string>{FOLDER})
        << "the archive unpacked beside the old folder";

    Session s({.app_folder = folder});
    EXPECT_TRUE(opens_in_window(s, code)) << "the program unpacked again did not open the safe";
}

// `cmake --install --prefix DIR` lays out the archive's folder in DIR, with the
// program stripped as in the archive.
TEST(Bundle, CmakeInstallLaysOutTheSameFolderStripped) {
    const test::TempDir archive_dir, prefix;
    unpack(archive_dir.path());
    ASSERT_EQ(
        run_tool({ORVA_CMAKE, "--install", ORVA_BUILD_DIR, "--prefix", prefix.path().string()},
                 tool_environment(), 60s),
        0);
    EXPECT_EQ(files_below(prefix.path()), files_below(archive_dir.path()));
    const std::string program = (prefix.path() / FOLDER / "orva").string();
    ASSERT_EQ(run_tool({"readelf", "-S", program}, tool_environment()), 0);
    EXPECT_EQ(run_tool({"sh", "-c", "readelf -S \"$0\" | grep -q '\\.symtab'", program},
                       tool_environment()),
              1)
        << program << " keeps its symbol table";
}

// `cmake --install` never lays its folder out in the source tree or over it:
// the default prefix is the home folder, and a checkout cloned there as
// ~/orva is exactly the folder the install would fill (its README replaced by
// the user's). Refused before anything is written.
TEST(Bundle, CmakeInstallRefusesTheSourceTree) {
    const auto install_into = [](const fs::path& prefix) {
        return run_tool({ORVA_CMAKE, "--install", ORVA_BUILD_DIR, "--prefix", prefix.string()},
                        tool_environment(), 60s);
    };
    const fs::path source = ORVA_SOURCE_DIR;
    const fs::path inside = source / "docs";
    ASSERT_FALSE(fs::exists(inside / FOLDER));
    ASSERT_NE(install_into(inside), 0) << "installed into the source tree";
    ASSERT_FALSE(fs::exists(inside / FOLDER));

    const test::TempDir home;
    fs::create_directory_symlink(source, home.path() / FOLDER);
    const std::string readme = test::read_text(source / "README.md");
    EXPECT_NE(install_into(home.path()), 0) << "installed over the checkout";
    EXPECT_EQ(test::read_text(source / "README.md"), readme);
}

// The newest symbol version the bundle's programs and the library it carries
// ask of glibc and of the C++ library (`objdump -T`): none newer than the
// baseline both READMEs state, glibc 2.34 and the C++ library of GCC 11.
TEST(Bundle, AsksTheSystemForNoNewerGlibcOrCxxLibraryThanTheReadmesSay) {
    // The baseline is that of the bundle as released, built on Debian 12
    // (glibc 2.36): a newer build system links against newer versions.
    const std::string glibc = gnu_get_libc_version();
    if (std::stoi(glibc.substr(glibc.find('.') + 1)) > 36) {
        GTEST_SKIP() << "built against glibc " << glibc << "; the bundle is built on Debian 12";
    }
    const test::TempDir dir;
    const fs::path folder = unpack(dir.path());
    const fs::path listing = dir.path() / "symbols.txt";
    ASSERT_EQ(run_tool({"sh", "-c",
                        "for f in orva lib/libglfw.so.3; do objdump -T \"$0/$f\" || "
                        "exit 1; done >\"$1\"",
                        folder.string(), listing.string()},
                       tool_environment()),
              0);
    const std::string symbols = test::read_text(listing);
    const struct {
        std::string library;
        std::vector<int> baseline;
    } libraries[] = {{"GLIBC", {2, 34}}, {"GLIBCXX", {3, 4, 29}}, {"CXXABI", {1, 3, 13}}};
    for (const auto& library : libraries) {
        SCOPED_TRACE(library.library);
        const std::string tag = library.library + "_";
        std::vector<int> newest;
        std::string newest_text;
        for (std::size_t at = symbols.find(tag); at != std::string::npos;
             at = symbols.find(tag, at + 1)) {
            // A version is digits and dots right after the tag ("GLIBC_PRIVATE" is none).
            std::size_t end = at + tag.size();
            std::vector<int> version;
            while (end < symbols.size() && std::isdigit(static_cast<unsigned char>(symbols[end]))) {
                std::size_t digits = 0;
                version.push_back(std::stoi(symbols.substr(end, 9), &digits));
                end += digits;
                if (end + 1 >= symbols.size() || symbols[end] != '.' ||
                    !std::isdigit(static_cast<unsigned char>(symbols[end + 1]))) {
                    break;
                }
                ++end;
            }
            if (version > newest) {
                newest = version;
                newest_text = symbols.substr(at, end - at);
            }
        }
        ASSERT_FALSE(newest.empty()) << "no symbol version of " << library.library << " listed";
        EXPECT_LE(newest, library.baseline) << newest_text << " is newer than the README says";
    }
}

// The value of `key` in the [Desktop Entry] group, with a string's escapes
// (\\s \\n \\t \\r \\\\) undone; empty when it is missing.
std::string desktop_entry_value(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) {
            continue;
        }
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                value += line[i];
            }
        }
        return value;
    }
    return "";
}

// Exec's arguments as a launcher reads them: split at blanks, a quoted
// argument with \" \` \$ \\ escaped inside, %% a literal %.
std::vector<std::string> exec_arguments(const std::string& exec) {
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, in_arg = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            arg += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            arg += exec[++i];
        } else if (c == ' ' && !quoted) {
            if (in_arg) {
                args.push_back(arg);
            }
            arg.clear();
            in_arg = false;
        } else {
            arg += c;
            in_arg = true;
        }
    }
    if (in_arg) {
        args.push_back(arg);
    }
    return args;
}

// The README's command for the menu entry: the line of a code block that runs
// install-desktop-entry with no argument.
std::string readme_menu_command(const fs::path& readme) {
    std::ifstream in(readme);
    std::string line;
    bool in_code = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            in_code = !in_code;
        } else if (in_code) {
            std::string command = line.substr(0, line.find('#'));
            command.erase(command.find_last_not_of(' ') + 1);
            if (command.ends_with("install-desktop-entry")) {
                return command;
            }
        }
    }
    return "";
}

// The program process `pid` runs. The program is not dumpable, so only root
// may read its exe link; for anyone else, the first argument it was started
// with (its cmdline, which the kernel lets every user read).
fs::path started_program(int pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    const fs::path exe = fs::read_symlink(proc / "exe", ec);
    if (!ec) {
        return exe;
    }
    std::ifstream cmdline(proc / "cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    return first;
}

// The README's command, run in a home folder whose path needs quoting, puts a
// valid entry in the user's menu whose Exec starts the unpacked program; its
// --remove takes the entry away.
TEST(Bundle, TheReadmesCommandPutsAnEntryInTheMenuThatStartsTheProgram) {
    const test::TempDir dir;
    const fs::path home = dir.path() / "home of \"A. User\" & $HOME `x` \\";
    fs::create_directories(home);
    const fs::path folder = unpack(home);
    const std::string command = readme_menu_command(folder / "README.md");
    ASSERT_NE(command, "") << "the README gives no command for the menu entry";
    auto env = tool_environment();
    env["HOME"] = home.string();
    ASSERT_EQ(run_tool({"sh", "-c", "cd && " + command}, env), 0) << command;

    const fs::path entry = home / ".local/share/applications/orva.desktop";
    ASSERT_TRUE(fs::exists(entry)) << command << " installed no " << entry;
    EXPECT_EQ(run_tool({"desktop-file-validate", entry.string()}, tool_environment()), 0)
        << "desktop-file-validate (package desktop-file-utils) refuses:\n"
        << test::read_text(entry);
    const fs::path program = fs::canonical(folder / "orva");
    EXPECT_EQ(desktop_entry_value(entry, "TryExec"), program.string());
    const std::vector<std::string> exec = exec_arguments(desktop_entry_value(entry, "Exec"));
    ASSERT_EQ(exec, std::vector<std::string>{program.string()}) << test::read_text(entry);

    Session s({.app_folder = folder, .command = exec});
    EXPECT_EQ(started_program(s.app().pid()), program);

    EXPECT_EQ(run_tool({(folder / "install-desktop-entry").string(), "--remove"}, env), 0);
    EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
}  // namespace orva::e2e
