/*
 * Writes the picture only if it has width and a running test has already recorded a failure, so
 * callers may call it unconditionally; the folder is created under the working directory when it
 * is missing.
 */
#include "keep_picture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace orva::e2e {

void keep_picture(const Image& img) {
    namespace fs = std::filesystem;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    if (img.width() == 0 || info == nullptr || !testing::Test::HasFailure()) {
        return;
    }
    fs::create_directories("e2e-failures");
    const fs::path file = fs::path("e2e-failures") /
                          (std::string(info->test_suite_name()) + "." + info->name() + ".ppm");
    img.save_ppm(file);
    std::cerr << "last picture: " << fs::absolute(file).string() << "\n";
}

}  // namespace orva::e2e
