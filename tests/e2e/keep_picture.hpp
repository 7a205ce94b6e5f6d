// What a failed end-to-end test leaves behind: its last picture of the window.
#pragma once

#include "pixels.hpp"

namespace orva::e2e {

// When the running test has failed, saves `img` as
// e2e-failures/<suite>.<test>.ppm beside the test binary and names the file
// on standard error.
void keep_picture(const Image& img);

}  // namespace orva::e2e
