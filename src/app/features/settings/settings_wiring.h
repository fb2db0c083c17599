#pragma once
// How the program builds its settings screen: which account service it talks
// to and which parts of the program fill the screen's slots. Slots not filled
// here show their placeholders.

#include "features/settings/settings_screen.h"

namespace tw {

SettingsScreenOptions programSettingsOptions();

}  // namespace tw
