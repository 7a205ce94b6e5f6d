// The two languages of the window: Ukrainian at start, English on request.
#pragma once

namespace orva {

enum class Language { Ukrainian, English };

}  // namespace orva
