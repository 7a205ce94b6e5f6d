// Which font files draw the window's text: for each face, the file fontconfig
// ranks first for the texts' letters, and the fallback files merged into it
// for the code points that file lacks; and which code points each face holds.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/text_styles.hpp"

namespace orva {

struct FontFile {
    std::string path;
    int index = 0;  // the face within a collection file
};

struct Fallback {
    FontFile file;
    std::vector<ImWchar> code_points;  // what this file adds, sorted
};

struct FacePlan {
    bool found = false;  // false: no usable file of the face's family at all
    FontFile primary;
    // What the atlas rasterises from the primary file, as ImGui's
    // zero-terminated range pairs: the proportional face its required code
    // points alone; the monospace face, which draws opened texts made
    // anywhere, every character of the Basic Multilingual Plane the file has,
    // so that what it draws depends on the font and never on an opened text.
    std::vector<ImWchar> ranges;
    std::vector<Fallback> fallbacks;
    std::vector<ImWchar> uncovered;  // required code points no installed font has
};

struct FontPlan {
    FacePlan proportional;
    FacePlan monospace;

    const FacePlan& of(Face face) const {
        return face == Face::Proportional ? proportional : monospace;
    }
};

// Asks fontconfig (starting it, on the first call) for both faces. When the
// proportional face has no Cyrillic letters, says so once per process on
// standard error. Uses neither ImGui's context nor its allocator, so it may
// run on any thread.
FontPlan plan_fonts();

// ImGui's zero-terminated range pairs for exactly `code_points`.
std::vector<ImWchar> ranges_of(std::span<const ImWchar> code_points);

}  // namespace orva
