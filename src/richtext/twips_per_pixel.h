#pragma once

namespace quorv
{

// Twips (1/1440 inch) in one logical pixel at the screen's usual 96 dots per
// inch. Window geometry and RTF indents both convert through it.
inline constexpr double TwipsPerPixel = 15.0;

} // namespace quorv
