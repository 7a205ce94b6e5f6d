// The window's paste path against a private X server: the real helper, run as
// the window runs it, and selection owners that answer, refuse, answer with
// something that is no text, send pieces, never answer or die in the middle.
// Every paste ends within the time limit, with nothing pasted unless the text
// came whole.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "paste/clipboard.hpp"
#include "paste/helper_entry.hpp"
#include "paste/helper_process.hpp"
#include "paste/protocol.hpp"
#include "process.hpp"
#include "temp_dir.hpp"
#include "toolkit/glfw_platform.hpp"
#include "x_server.hpp"

namespace orva {

void PrintTo(PasteOutcome outcome, std::ostream* out) {
    switch (outcome) {
        case PasteOutcome::Pasted:
            *out << "Pasted";
            return;
        case PasteOutcome::Nothing:
            *out << "Nothing";
            return;
        case PasteOutcome::TimedOut:
            *out << "TimedOut";
            return;
        case PasteOutcome::Unavailable:
            *out << "Unavailable";
            return;
        case PasteOutcome::NotStarted:
            *out << "NotStarted";
            return;
    }
}

namespace {

using namespace std::chrono_literals;
using e2e::Child;
using Clock = std::chrono::steady_clock;

struct Pasted {
    PasteOutcome outcome;
    std::string text;
    std::chrono::milliseconds took;
};

// The helper processes this test process started that still exist, running
// or waiting to be reaped: named orva-paste once started, orva before.
std::vector<std::string> helpers_left() {
    std::vector<std::string> left;
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, ppid;
        if (stat >> pid >> name >> state >> ppid && ppid == parent &&
            (name == "(orva-paste)" || name == "(orva)")) {
            left.push_back(pid + " " + state);
        }
    }
    return left;
}

class Paste : public testing::Test {
  protected:
    Paste() { ::setenv("DISPLAY", x_.display_name().c_str(), 1); }

    // A selection owner (scripted_selection_owner) started with `args`, once
    // it holds the clipboard.
    void own(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {SCRIPTED_SELECTION_OWNER};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::filesystem::path ready = dir_ / "owner.stdout";
        owner_ = std::make_unique<Child>(
            Child::Spec{.argv = argv, .env = x_.environment(), .stdout_file = ready});
        ASSERT_TRUE(e2e::wait_until(
            [&] { return test::read_text(ready).find("ready") != std::string::npos; }, 5s))
            << "the owner did not take the selection";
    }

    static Pasted paste(const char* helper = ORVA_PROGRAM) {
        SecretText text("left over");
        const auto start = Clock::now();
        const PasteOutcome outcome = paste_through_helper(helper, paste::TIME_LIMIT, text);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        return {outcome, std::string(text.view()), took};
    }

    e2e::XServer x_{64, 64};
    test::TempDir dir_;
    std::unique_ptr<Child> owner_;
};

TEST_F(Paste, TextArrivesWholeInEveryFormAnOwnerMaySendIt) {
    // Pieces of 7 bytes split the two-byte letters; 64 KiB pieces carry 1 MiB.
    const std::string cyrillic = "ключ-ЇЄ-₴-" + std::string(200, 'x') + "-кінець";
    const std::string mebibyte(1 << 20, 'm');
    std::string mebibyte_file = "@";  // the owner reads it from the file
    mebibyte_file += (dir_ / "mebibyte").string();
    test::write_file(dir_ / "mebibyte", test::as_bytes(mebibyte));
    struct Case {
        std::vector<std::string> owner;
        std::string expected;
    } cases[] = {
        {{"whole", cyrillic}, cyrillic},
        {{"whole", mebibyte_file}, mebibyte},
        {{"latin1", "caf\xE9 \xFF!"}, "caf\xC3\xA9 \xC3\xBF!"},
        {{"pieces", cyrillic, "7"}, cyrillic},
        {{"pieces", mebibyte_file, "65536"}, mebibyte},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(own(c.owner));
        const Pasted pasted = paste();
        EXPECT_EQ(pasted.outcome, PasteOutcome::Pasted) << c.owner[0];
        EXPECT_EQ(pasted.text.size(), c.expected.size()) << c.owner[0];
        EXPECT_TRUE(pasted.text == c.expected) << c.owner[0];
    }
}

TEST_F(Paste, AnswersThatAreNoTextPasteNothingAtOnce) {
    const std::vector<std::vector<std::string>> owners = {
        {"refuse"}, {"wrong_type", "not a text"}, {}};  // {}: nobody owns the clipboard
    for (const auto& owner : owners) {
        const std::string name = owner.empty() ? "no owner" : owner[0];
        owner_.reset();
        if (!owner.empty()) {
            ASSERT_NO_FATAL_FAILURE(own(owner));
        }
        const Pasted pasted = paste();
        EXPECT_EQ(pasted.outcome, PasteOutcome::Nothing) << name;
        EXPECT_EQ(pasted.text, "") << name;
        EXPECT_LT(pasted.took, paste::TIME_LIMIT / 2) << name << " waited for nothing";
    }
}

// The core limit of process `pid`, soft and hard, as /proc shows it.
std::string core_limit_of(const std::string& pid) {
    std::ifstream limits("/proc/" + pid + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.starts_with("Max core file size")) {
            std::istringstream fields(line.substr(std::strlen("Max core file size")));
            std::string soft, hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "";
}

TEST_F(Paste, AnOwnerThatNeverAnswersCostsTheTimeLimitAndNoMore) {
    ASSERT_NO_FATAL_FAILURE(own({"silent"}));
    // The helper inherits a core limit the test raises as far as it may; it
    // holds the paste, so it lowers the limit to 0 itself.
    rlimit before{};
    ::getrlimit(RLIMIT_CORE, &before);
    rlimit core = before;
    core.rlim_cur = core.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);

    auto pasting = std::async(std::launch::async, [] { return paste(); });
    if (core.rlim_max != 0) {
        EXPECT_TRUE(e2e::wait_until(
            [] {
                const std::vector<std::string> running = helpers_left();
                return !running.empty() &&
                       core_limit_of(running[0].substr(0, running[0].find(' '))) == "0 0";
            },
            paste::TIME_LIMIT / 2, 5ms))
            << "the waiting helper could leave a core file";
    }
    const Pasted pasted = pasting.get();
    ::setrlimit(RLIMIT_CORE, &before);
    EXPECT_EQ(pasted.outcome, PasteOutcome::TimedOut);
    EXPECT_EQ(pasted.text, "");
    EXPECT_GE(pasted.took, paste::TIME_LIMIT - 100ms);
    EXPECT_LT(pasted.took, paste::TIME_LIMIT + 1s);
    EXPECT_EQ(helpers_left(), std::vector<std::string>{}) << "the helper was not ended and reaped";
}

// The owner sends the INCR answer and one piece, then exits: the next piece
// never comes, and the helper gives up at its limit for one piece, well
// before the limit of the whole paste.
TEST_F(Paste, AnOwnerThatDiesInTheMiddleOfATransferEndsItAtThePieceLimit) {
    ASSERT_NO_FATAL_FAILURE(own({"pieces_then_exit", std::string(500, 'p'), "100"}));
    const Pasted pasted = paste();
    EXPECT_EQ(pasted.outcome, PasteOutcome::TimedOut);
    EXPECT_EQ(pasted.text, "");
    EXPECT_LT(pasted.took, paste::TIME_LIMIT - 200ms);
    EXPECT_EQ(helpers_left(), std::vector<std::string>{});
}

// A copy of the stand-in helper under the name that says what it does.
std::filesystem::path stand_in(const test::TempDir& dir, const char* role) {
    const std::filesystem::path path = dir.path() / role;
    std::filesystem::copy_file(FAKE_PASTE_HELPER, path);
    return path;
}

TEST_F(Paste, TheHelperGetsTheDisplayAndNothingElseOfTheWindow) {
    ::setenv("XAUTHORITY", "/nonexistent/xauthority", 1);
    ::setenv("ORVA_SECRET_NOT_FOR_THE_HELPER", "1", 1);
    // A descriptor the window holds without close-on-exec.
    const int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 3);
    const Pasted pasted = paste(stand_in(dir_, "report").c_str());
    ::close(inherited);
    ::unsetenv("XAUTHORITY");
    ::unsetenv("ORVA_SECRET_NOT_FOR_THE_HELPER");

    ASSERT_EQ(pasted.outcome, PasteOutcome::Pasted);
    std::set<std::string> lines;
    std::istringstream text(pasted.text);
    for (std::string line; std::getline(text, line);) {
        lines.insert(line);
    }
    EXPECT_EQ(lines, (std::set<std::string>{"DISPLAY=" + x_.display_name(),
                                            "XAUTHORITY=/nonexistent/xauthority", "fd 0", "fd 1",
                                            "fd 2"}));
}

// Without XAUTHORITY the window's X library reads the cookie from
// ~/.Xauthority (so ssh -X leaves it); the helper, which gets no HOME, is told
// that file, or it could not connect where the window did.
TEST_F(Paste, WithoutXAUTHORITYTheHelperIsToldTheFileInHOME) {
    const char* saved_home = std::getenv("HOME");
    const std::optional<std::string> home =
        saved_home != nullptr ? std::optional<std::string>(saved_home) : std::nullopt;
    ::unsetenv("XAUTHORITY");
    struct Case {
        const char* home;
        std::string authority;
    } cases[] = {{"/home/someone", "XAUTHORITY=/home/someone/.Xauthority"},
                 {"/", "XAUTHORITY=/.Xauthority"}};
    for (const Case& c : cases) {
        ::setenv("HOME", c.home, 1);
        const Pasted pasted = paste(stand_in(dir_, "report").c_str());
        ASSERT_EQ(pasted.outcome, PasteOutcome::Pasted);
        EXPECT_NE(pasted.text.find(c.authority + "\n"), std::string::npos) << pasted.text;
        EXPECT_EQ(pasted.text.find("HOME="), std::string::npos) << pasted.text;
        std::filesystem::remove(dir_ / "report");
    }
    if (home) {
        ::setenv("HOME", home->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

TEST_F(Paste, AnAnswerCutShortTooLongOrFollowedByAFailurePastesNothing) {
    for (const char* role : {"cut_short", "overlong", "then_fails"}) {
        const Pasted pasted = paste(stand_in(dir_, role).c_str());
        EXPECT_EQ(pasted.outcome, PasteOutcome::Nothing) << role;
        EXPECT_EQ(pasted.text, "") << role;
    }
}

// Whoever starts the window may leave SIGCHLD ignored, a disposition that
// survives exec: the kernel would then reap each helper itself, and its exit
// status, which says whether the text came whole, would be lost.
TEST_F(Paste, AnIgnoredSigchldInheritedFromTheParentStillLetsATextArrive) {
    ASSERT_NO_FATAL_FAILURE(own({"whole", "code-from-the-clipboard"}));
    const auto before = ::signal(SIGCHLD, SIG_IGN);
    const Pasted pasted = paste();
    ::signal(SIGCHLD, before);
    EXPECT_EQ(pasted.outcome, PasteOutcome::Pasted);
    EXPECT_EQ(pasted.text, "code-from-the-clipboard");
    EXPECT_LT(pasted.took, paste::TIME_LIMIT / 2);
}

// With no X display (GLFW's Wayland build in a Wayland session) there is no
// selection the helper could read: nothing is pasted, and nothing started.
TEST_F(Paste, WithoutADisplayNothingIsPastedAndNoHelperStarted) {
    ::unsetenv("DISPLAY");
    const Pasted pasted = paste(stand_in(dir_, "report").c_str());
    EXPECT_EQ(pasted.outcome, PasteOutcome::Unavailable);
    EXPECT_EQ(pasted.text, "");
}

// A helper that never ends (and sets no alarm of its own) is killed at the
// limit and reaped: the window does not wait for it.
TEST_F(Paste, AHelperThatNeverEndsIsKilledAtTheLimit) {
    for (const char* role : {"never_ends", "never_ends_after_text"}) {
        const Pasted pasted = paste(stand_in(dir_, role).c_str());
        EXPECT_EQ(pasted.outcome, PasteOutcome::TimedOut) << role;
        EXPECT_EQ(pasted.text, "") << role;
        EXPECT_LT(pasted.took, paste::TIME_LIMIT + 1s) << role;
    }
}

// The window keeps its own bound: a helper that hands over more than a paste
// may be is not believed.
TEST_F(Paste, AHelperHandingOverMoreThanTheLimitPastesNothing) {
    const Pasted pasted = paste(stand_in(dir_, "over_the_limit").c_str());
    EXPECT_EQ(pasted.outcome, PasteOutcome::Nothing);
    EXPECT_EQ(pasted.text, "");
}

// An owner that pauses 300 ms before each piece is slow, not silent: the
// text arrives whole within the time limit.
TEST_F(Paste, AnOwnerPausingBetweenPiecesStillPastesTheWholeText) {
    ASSERT_NO_FATAL_FAILURE(own({"slow_pieces", "piece-one|piece-two|piece-three", "10"}));
    const Pasted pasted = paste();
    EXPECT_EQ(pasted.outcome, PasteOutcome::Pasted);
    EXPECT_EQ(pasted.text, "piece-one|piece-two|piece-three");
}

// No file of the helper's name is looked for: a program that cannot be run
// is said to be unavailable, not taken for an empty clipboard.
TEST_F(Paste, AHelperThatCannotBeStartedIsToldApart) {
    const Pasted pasted = paste((dir_ / "no-such-program").c_str());
    EXPECT_EQ(pasted.outcome, PasteOutcome::NotStarted);
}

// The window's reader, as ImGui calls it, on this test's own image as the
// window's is, with GLFW started on this test's X server as the window's is
// (GLFW 3.4 tells the reader the window runs on X11; without it the reader
// would paste nothing at all). After a paste that timed out, the presses
// handed on while the window catches up with its input paste nothing at once;
// once no input waits after a frame, a paste asks the owner again.
TEST_F(Paste, PressesThatCameDuringATimedOutPasteDoNotWaitAgain) {
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    struct GlfwEnd {
        ~GlfwEnd() { glfwTerminate(); }
    } glfw_end;
    ASSERT_TRUE(toolkit::runs_on_x11());
    ImGui::CreateContext();
    read_clipboard_safely(nullptr);
    const auto read = [] {
        const auto start = Clock::now();
        const char* text = ImGui::GetIO().GetClipboardTextFn(nullptr);
        return std::pair(std::string(text != nullptr ? text : "(none)"), Clock::now() - start);
    };
    ASSERT_NO_FATAL_FAILURE(own({"silent"}));
    const auto [nothing, waited] = read();
    EXPECT_EQ(nothing, "(none)");
    EXPECT_GE(waited, paste::TIME_LIMIT - 100ms);
    after_frame_input(false);  // the frame of the wait: nothing polled yet

    for (bool input_waits : {true, true, false}) {
        const auto [again, took] = read();
        EXPECT_EQ(again, "(none)");
        EXPECT_LT(took, 100ms) << "a press that came during the wait waited again";
        after_frame_input(input_waits);
    }
    owner_.reset();
    ASSERT_NO_FATAL_FAILURE(own({"whole", "code-after-the-wait"}));
    EXPECT_EQ(read().first, "code-after-the-wait");
    forget_pasted_text();
    ImGui::DestroyContext();
}

}  // namespace
}  // namespace orva

// Started as the paste helper, this test is one, as the window is.
int main(int argc, char** argv) {
    if (orva::paste::started_as_helper(argc, argv)) {
        return orva::paste::run_helper();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
