// The keyboard map of the X server, set up for the text a test types.
#pragma once

#include <string>

#include "x_server.hpp"

namespace orva::e2e {

// Puts every character of `utf8` outside ASCII on a key of its own (with its
// capital on the shifted level), as a keyboard layout of the user's language
// would. xdotool then types them with those keys instead of remapping a spare
// key per character, which races with the program reading the keyboard map.
void map_keys(XServer& x, const std::string& utf8);

}  // namespace orva::e2e
