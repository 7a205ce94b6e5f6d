// The last picture of a failed end-to-end test, kept for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "pixels.hpp"

namespace orva::e2e {

// Once the current test has failed, saves `img` as
// e2e-failures/<suite>.<test>.ppm beside the test binary and says where.
inline void keep_picture(const Image& img) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (img.width() == 0 || !::testing::Test::HasFailure()) {
        return;
    }
    std::filesystem::create_directories("e2e-failures");
    const std::filesystem::path file =
        std::filesystem::path("e2e-failures") /
        (std::string(info->test_suite_name()) + "." + info->name() + ".ppm");
    img.save_ppm(file);
    std::cerr << "last picture: " << std::filesystem::absolute(file).string() << "\n";
}

}  // namespace orva::e2e
