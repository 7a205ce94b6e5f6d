// The last picture of a failed end-to-end test, kept for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "pixels.hpp"

namespace orva::e2e {

// Once the current test has failed, saves `img` as
// e2e-failures/<suite>.<test>.ppm beside the test binary, wherever the test
// was started from, and says where. Git ignores that folder.
inline void keep_picture(const Image& img) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (img.width() == 0 || !::testing::Test::HasFailure()) {
        return;
    }
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "last picture not kept: /proc/self/exe unreadable\n";
        return;
    }
    const std::filesystem::path folder = binary.parent_path() / "e2e-failures";
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file =
        folder / (std::string(info->test_suite_name()) + "." + info->name() + ".ppm");
    if (error || !img.save_ppm(file)) {
        std::cerr << "last picture not kept: " << file.string() << " could not be written\n";
        return;
    }
    std::cerr << "last picture: " << file.string() << "\n";
}

}  // namespace orva::e2e
