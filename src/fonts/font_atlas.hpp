// Fonts in ImGui's atlas: one ImFont per (face, size) of the text styles,
// built at the display's content scale so that text is rasterised, not
// magnified, from the files a font plan chose.
#pragma once

#include <imgui.h>

#include "app/text_styles.hpp"
#include "fonts/font_plan.hpp"

namespace orva {

// Which faces an atlas holds: the window's first frame draws no opened text,
// so it is drawn with the proportional face alone and the monospace face,
// the larger part of the atlas, comes in right after it.
enum class Faces { FirstFrame, All };

// Loads the (face, size) of every text style of `faces` into `atlas` at
// `scale` pixels per point, once for styles that share them, in the table's
// order: Body's font is added first, so it is ImGui's default. Each face
// rasterises its plan's ranges; a code point its primary file lacks is merged
// in from the plan's fallback files. Returns false when no font file could be
// read (ImGui's own font stands in). A style whose face was left out draws in
// the default font.
bool load_fonts(ImFontAtlas& atlas, const FontPlan& plan, float scale, Faces faces = Faces::All);

// The same with a plan made now.
bool load_fonts(ImFontAtlas& atlas, float scale, Faces faces = Faces::All);

// Once the atlas is built: frees its copies of the font files (and their
// configurations) and gives back the pages of the files it read; its fonts
// stay. A rebuild clears the atlas and loads the fonts anew.
void release_font_files(ImFontAtlas& atlas);

// Once the atlas's texture is uploaded: frees its pixels as well.
void release_built_copies(ImFontAtlas& atlas);

// The loaded font of `style`. A style whose face loaded but whose size did not
// is a fault: it stops a debug build; elsewhere, and when the face was left
// out or no file of it could be found at all, the atlas's default font stands
// in.
ImFont* font_for(TextStyle style);

}  // namespace orva
